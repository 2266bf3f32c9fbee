#pragma once

class QWidget;

namespace kx::ui {

// The program's main window, for code that must close it (the
// administrator-account reset) without depending on the window class.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

} // namespace kx::ui
