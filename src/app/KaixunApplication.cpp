#include "app/KaixunApplication.h"

#include "ui/Dialogs.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kx::app {

KaixunApplication::KaixunApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(QStringLiteral("凯迅订单管理系统"));
    // Qt's own texts (file dialogs, standard buttons, context menus) in
    // Chinese, like the rest of the program; without the translation files
    // they stay English.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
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
