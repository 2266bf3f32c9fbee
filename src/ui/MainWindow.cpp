/*
 * Keeps the main window in a QPointer, so mainWindow() returns null once that window has been
 * destroyed.
 */
#include "ui/MainWindow.h"

#include <QPointer>
#include <QWidget>

namespace kx::ui {
namespace {
QPointer<QWidget>& current()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setMainWindow(QWidget* window)
{
    current() = window;
}

QWidget* mainWindow()
{
    return current().data();
}

} // namespace kx::ui
