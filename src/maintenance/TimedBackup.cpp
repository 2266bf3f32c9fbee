/*
 * Decides at login whether today's scheduled backup is due and runs it. The server's clock gives
 * the day, and the admin row in Land gives the schedule code, the auto-lock time and the password;
 * the last two are passed on through the shared session. A file named after the day marks that
 * day's backup as done.
 */
#include "maintenance/TimedBackup.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/Session.h"
#include "maintenance/BackupActions.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace kx::maintenance {

namespace {

// Schedule codes of lanTimeBackup.
constexpr int Daily = 8;
constexpr int Monthly = -1;

} // namespace

bool TimedBackupDue(int code, const QDate& day)
{
    if (code == Daily)
        return true;
    if (code >= 1 && code <= 7)
        return day.dayOfWeek() == code; // Qt counts Monday 1 ... Sunday 7 too
    if (code == Monthly)
        return day.day() == 1;
    return false;
}

QString TimedBackupPath(const QString& day)
{
    return session().TmpDir + QLatin1Char('/') + day;
}

void RunTimedBackupCheck()
{
    RunTimedBackupCheck(GetServerDateTime());
}

void RunTimedBackupCheck(const QString& serverNow)
{
    // The part before the first space serves both as the date to test and as the file name.
    const QString today = serverNow.section(QLatin1Char(' '), 0, 0);
    db::ResultSet admin = db::mainConnection().get().query(
        QStringLiteral("SELECT lanTimeBackup, lanTimeLock, lanPassword FROM Land WHERE lanBarbarismCode = ?"),
        {QStringLiteral("admin")});
    if (admin.isEmpty())
        return;
    admin.first();
    // Set before the schedule is looked at, so it takes effect on days without a backup too.
    session().autoLockSeconds = admin[QStringLiteral("lanTimeLock")].toInt();

    const QDate day = QDate::fromString(today, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || !TimedBackupDue(admin[QStringLiteral("lanTimeBackup")].toInt(), day))
        return;

    QDir().mkpath(session().TmpDir);
    const QString path = TimedBackupPath(today);
    const QString caption = QStringLiteral("提示框");
    if (QFileInfo::exists(path)) {
        ui::dialogs().information(caption, QStringLiteral("今日已备份!备份地址及文件名为:") + path + QLatin1Char(' '));
        return;
    }
    ui::dialogs().information(caption, QStringLiteral("定时备份自动启动,并将加密备份,密码为admin帐号的登陆密码!"));
    // BackupDatabaseTo gets only the path, so the password must be in the session before the call.
    session().backupPassword = CryptText(admin[QStringLiteral("lanPassword")].toString(), Decipher);
    BackupDatabaseTo(path);
}

} // namespace kx::maintenance
