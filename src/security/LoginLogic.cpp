#include "security/LoginLogic.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/Session.h"
#include "security/AdminReset.h"
#include "ui/Dialogs.h"

#include <QScopeGuard>

#include <utility>

namespace kx::security {
namespace {

const QString Caption = QStringLiteral("提示框");

void tell(const QString& text)
{
    ui::dialogs().information(Caption, text);
}

TimedBackupCheck& timedBackupCheck()
{
    static TimedBackupCheck check;
    return check;
}

// Every stored time comes from the server's clock; an unreadable clock is
// a failure, not an empty time.
QString serverNow()
{
    const QString now = GetServerDateTime();
    if (now.isEmpty())
        throw db::DbError(QStringLiteral("无法读取主机时间"));
    return now;
}

} // namespace

QString accountViewColumns()
{
    return QStringLiteral("Land.*, StaffFile.LeaderCode, StaffFile.AllLeaderCode, StaffFile.AllLeaderVsSelfCode");
}

QString accountViewFrom()
{
    return QStringLiteral("Land LEFT JOIN StaffFile ON StaffFile.staID = Land.lanRecordVisit");
}

QString accountViewSql()
{
    return QStringLiteral("SELECT ") + accountViewColumns() + QStringLiteral(" FROM ") + accountViewFrom();
}

QString accountCodeFromInput(const QString& typed)
{
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    return comma < 0 ? typed : typed.left(comma);
}

LoginCheck LoginLogic::check(const QString& account, const QString& password)
{
    db::Connection& connection = db::mainConnection().get();
    const QString admin = QStringLiteral("admin");
    if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM Land WHERE lanBarbarismCode = ?"), {admin}).toLongLong()
        == 0) {
        // Without an admin account nobody could repair the users; the reset
        // recreates it, tells the user and closes the connection.
        ResetAdminAccount();
        return LoginCheck::Ended;
    }

    db::ResultSet row = connection.query(accountViewSql() + QStringLiteral(" WHERE Land.lanBarbarismCode = ?"), {account});
    if (row.isEmpty()) {
        tell(QStringLiteral("该帐号不存在,请重新输入帐号!"));
        return LoginCheck::AskAgain;
    }
    row.first();

    Session& s = session();
    s.userCode = row[QStringLiteral("lanBarbarismCode")].toString();
    s.userName = row[QStringLiteral("lanName")].toString();
    s.userScope = QLatin1Char(',') + row[QStringLiteral("lanRecordVisit")].toString() + QLatin1Char(',');
    s.autoLockSeconds = row[QStringLiteral("lanTimeLock")].toInt();
    s.rights = row[QStringLiteral("lanElseVisit")].toString();
    s.loginPassword = CryptText(row[QStringLiteral("lanPassword")].toString(), Decipher);
    s.exportPassword = CryptText(row[QStringLiteral("lanEducePassWord")].toString(), Decipher);
    landId_ = row[QStringLiteral("LandID")].toInt64();
    const qint64 visitSetup = row[QStringLiteral("lanVisitSetup")].toInt64();

    // The password is checked before the access flag, so a disabled account
    // does not reveal that a guessed password was right.
    if (password != s.loginPassword)
        return refuseWrongPassword();

    if (visitSetup != 1) {
        tell(QStringLiteral("可能没有获得访问授权或授权已取消,请与管理员联系!"));
        db::mainConnection().close();
        return LoginCheck::Ended;
    }
    return LoginCheck::Granted;
}

LoginCheck LoginLogic::refuseWrongPassword()
{
    tell(QStringLiteral("密码与帐号不符,请重新输入密码!"));
    if (++wrongPasswords_ < MaxWrongPasswords)
        return LoginCheck::WrongPassword;

    // The program ends whatever happens below. The account is disabled before
    // the user is told so: when the update fails, its error is what he sees.
    auto closeConnection = qScopeGuard([] { db::mainConnection().close(); });
    db::Connection& connection = db::mainConnection().get();
    const QString now = GetServerDateTime();
    connection.execute(QStringLiteral("UPDATE Land SET lanVisitSetup = 0, lanExitDate = COALESCE(%1, lanExitDate) "
                                      "WHERE LandID = ?")
                           .arg(connection.dialect().textToDateTime(QStringLiteral("?"))),
                       {now.isEmpty() ? QVariant() : QVariant(now), landId_});
    tell(QStringLiteral("系统拒绝频繁使用错误的密码进行登陆,并已取消该用户的授权,请与管理员联系!"));
    return LoginCheck::Ended;
}

bool LoginLogic::complete()
{
    Session& s = session();
    s.landId = landId_;
    db::Connection& connection = db::mainConnection().get();
    if (connection.kind() == db::Kind::Server && timedBackupCheck())
        timedBackupCheck()();
    try {
        // One statement: a second program logging in with the same account
        // at the same moment still counts both logins.
        connection.execute(QStringLiteral("UPDATE Land SET lanLandDegree = COALESCE(lanLandDegree, 0) + 1, "
                                          "lanLandDate = %1 WHERE LandID = ?")
                               .arg(connection.dialect().textToDateTime(QStringLiteral("?"))),
                           {serverNow(), landId_});
        s.loginTime = serverNow();
        return true;
    } catch (const std::exception& e) {
        // The message below names the usual cause; the log keeps the real one.
        LogException(QStringLiteral("RzBitBtn3Click"), e);
        ApplyDateFormats(DateFormatVariant::B);
        tell(QStringLiteral("本软件运行需要主机:短日期格式为(yyyy-mm-dd),时间格式为(HH:mm:ss),"
                            "请选择\"自定义\"按此设置并重启本软件!"));
        db::mainConnection().close();
        return false;
    }
}

TimedBackupCheck setTimedBackupCheck(TimedBackupCheck check)
{
    return std::exchange(timedBackupCheck(), std::move(check));
}

} // namespace kx::security
