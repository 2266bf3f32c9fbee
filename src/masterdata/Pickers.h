#pragma once

#include "text/Currency.h"

#include <QString>

class QWidget;

namespace kx::widgets {
class PickerBox;
}

namespace kx::masterdata {

enum class PickerKind { Staff, Customer, Product, Supplier };

// The order window a picker serves: the product picker shows its price
// column by the matching right ("SalesOrder" C1I, "PurchaseOrder" C2I).
enum class OrderKind { None, SalesOrder, PurchaseOrder };

// The chosen row of a picker. `abbreviation` is filled by the staff picker,
// `price` (proCosts) by the product picker.
struct PickedRecord {
    QString code;
    QString name;
    QString abbreviation;
    Currency price;
};

// What a picker answered: a row ("确定" or a double-click on a row),
// "返回空值", or nothing ("取消", closing, "确定" on an empty list).
struct PickerResult {
    enum class Kind { Nothing, Chosen, ReturnEmpty };
    Kind kind = Kind::Nothing;
    PickedRecord record; // meaningful when Chosen

    bool chosen() const { return kind == Kind::Chosen; }
    bool returnEmpty() const { return kind == Kind::ReturnEmpty; }
};

// Opens the picker of `kind` modally (through ui::openModal, so tests answer
// it) with its cursor on `currentCode`, and returns its answer.
PickerResult openPicker(PickerKind kind, QWidget* parent = nullptr, const QString& currentCode = {},
                        OrderKind orderKind = OrderKind::None);

// The caller protocol of a picker box: the picker opens on the box's code
// unless the box is read-only, then "返回空值" empties the box, a chosen row
// fills it, anything else leaves it. True when the box changed.
bool pickInto(widgets::PickerBox& box, PickerKind kind, OrderKind orderKind = OrderKind::None);

} // namespace kx::masterdata
