#include "masterdata/Pickers.h"

#include "masterdata/CustomerProfileForm1.h"
#include "masterdata/ProductProfileForm1.h"
#include "masterdata/StaffProfileForm1.h"
#include "masterdata/SupplierProfileForm1.h"
#include "ui/Modal.h"

#include <memory>

namespace kx::masterdata {

void openPicker(PickerKind kind, QWidget* parent)
{
    std::unique_ptr<QDialog> picker;
    switch (kind) {
    case PickerKind::Staff: picker = std::make_unique<TStaffProfileForm1>(parent); break;
    case PickerKind::Customer: picker = std::make_unique<TCustomerProfileForm1>(parent); break;
    case PickerKind::Product: picker = std::make_unique<TProductProfileForm1>(parent); break;
    case PickerKind::Supplier: picker = std::make_unique<TSupplierProfileForm1>(parent); break;
    }
    ui::openModal(*picker);
}

} // namespace kx::masterdata
