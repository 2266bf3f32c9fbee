#pragma once

class QLabel;
class QWidget;

namespace kx::ui {

// The label left of a box in its panel's grid layout ("离职"), for messages
// that name the box; null when there is none.
QLabel* labelLeftOf(QWidget* box);

} // namespace kx::ui
