/*
 * Finds a box's label by asking the parent's grid layout for the cell one column to the left in
 * the box's first row. A box in column 0 or outside a grid gives null.
 */
#include "ui/FormLabels.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace kx::ui {

QLabel* labelLeftOf(QWidget* box)
{
    QWidget* panel = box ? box->parentWidget() : nullptr;
    auto* grid = panel ? qobject_cast<QGridLayout*>(panel->layout()) : nullptr;
    const int index = grid ? grid->indexOf(box) : -1;
    if (index < 0)
        return nullptr;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    return left ? qobject_cast<QLabel*>(left->widget()) : nullptr;
}

} // namespace kx::ui
