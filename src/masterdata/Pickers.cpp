/*
 * Opens the picker window that fits a kind of record and carries its answer back, either to the
 * caller or straight into a picker box.
 */
#include "masterdata/Pickers.h"

#include "masterdata/CustomerProfileForm1.h"
#include "masterdata/ProductProfileForm1.h"
#include "masterdata/StaffProfileForm1.h"
#include "masterdata/SupplierProfileForm1.h"
#include "ui/Modal.h"
#include "widgets/PickerBox.h"

#include <memory>

namespace kx::masterdata {

PickerResult openPicker(PickerKind kind, QWidget* parent, const QString& currentCode, OrderKind orderKind)
{
    std::unique_ptr<TProfileForm> picker;
    // A new PickerKind needs a case here; without one, picker stays null and the startAt call
    // below would dereference it.
    switch (kind) {
    case PickerKind::Staff: picker = std::make_unique<TStaffProfileForm1>(parent); break;
    case PickerKind::Customer: picker = std::make_unique<TCustomerProfileForm1>(parent); break;
    case PickerKind::Product: picker = std::make_unique<TProductProfileForm1>(parent, orderKind); break;
    case PickerKind::Supplier: picker = std::make_unique<TSupplierProfileForm1>(parent); break;
    }
    // The picker's constructor has already loaded its list, so the cursor can be placed before the
    // window opens.
    picker->startAt(currentCode);
    ui::openModal(*picker);
    // Returned by value: the answer is copied out before the picker that holds it is destroyed.
    return picker->answer();
}

bool pickInto(widgets::PickerBox& box, PickerKind kind, OrderKind orderKind)
{
    if (box.isReadOnly())
        return false;
    const PickerResult answer = openPicker(kind, box.window(), box.code(), orderKind);
    if (answer.returnEmpty()) {
        box.clear();
        return true;
    }
    // A chosen row with an empty code counts as no choice, and the box keeps its old content.
    if (answer.chosen() && !answer.record.code.isEmpty()) {
        box.setText(answer.record.name);
        box.setCode(answer.record.code);
        return true;
    }
    return false;
}

} // namespace kx::masterdata
