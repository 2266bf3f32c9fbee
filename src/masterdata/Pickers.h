#pragma once

class QWidget;

namespace kx::widgets {
class PickerBox;
}

namespace kx::masterdata {

enum class PickerKind { Staff, Customer, Product, Supplier };

// Opens the picker of `kind` modally (through ui::openModal, so tests answer
// it). The picker leaves its answer in the session's selection slots.
void openPicker(PickerKind kind, QWidget* parent = nullptr);

// The caller protocol of a picker box: the box's code and name go into the
// picker's slots, the picker opens unless the box is read-only, then
// "返回空值" empties the box, a returned code fills it, anything else
// leaves it; the "return empty" flag is reset. True when the box changed.
bool pickInto(widgets::PickerBox& box, PickerKind kind);

} // namespace kx::masterdata
