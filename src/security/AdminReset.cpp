/*
 * Reads the initial password once and hands the same value to the session, the database and the
 * message, so the three agree; the connection closes only after the reset has used it and the
 * result is reported.
 */
#include "security/AdminReset.h"

#include "data/ConnectionHolder.h"
#include "data/DatabaseSetup.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QWidget>

namespace kx::security {

void ResetAdminAccount()
{
    const QString password = db::initialAdminPassword(session().settingsPath);
    session().userCode = QStringLiteral("admin");
    session().exportPassword = password;

    db::Connection& connection = db::mainConnection().get();
    db::resetAdminAccount(connection, password);

    ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("主登陆帐号已成功重建,帐号admin密码") + password);
    db::mainConnection().close();
    if (QWidget* main = ui::mainWindow())
        main->close();
}

} // namespace kx::security
