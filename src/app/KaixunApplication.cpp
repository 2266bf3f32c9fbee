#include "app/KaixunApplication.h"

#include "ui/Dialogs.h"

namespace kx::app {

KaixunApplication::KaixunApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(QStringLiteral("凯迅订单管理系统"));
}

bool KaixunApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showUncaughtError(QString::fromUtf8(e.what()));
    } catch (...) {
        showUncaughtError(QStringLiteral("未知错误"));
    }
    return false;
}

void showUncaughtError(const QString& text)
{
    try {
        ui::dialogs().error(ui::Dialogs::applicationTitle(), text);
    } catch (...) {
        // Never let the report of an error become a second one.
    }
}

} // namespace kx::app
