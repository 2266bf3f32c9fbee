/*
 * Checks and replaces the login password of an account in Land, and reads the stored one back.
 * Passwords are compared and returned deciphered and are enciphered just before they are written.
 */
#include "security/PasswordChange.h"

#include "data/Crypt.h"
#include "db/Connection.h"

namespace kx::security {

PasswordChange ChangeLoginPassword(db::Connection& connection, const QString& userCode, const QString& oldPassword,
                                   const QString& newPassword, const QString& repeatedPassword)
{
    db::ResultSet row = connection.query(
        QStringLiteral("SELECT LandID, lanPassword FROM Land WHERE lanBarbarismCode = ? ORDER BY LandID"), {userCode});
    // Another administrator may have removed the account since the login;
    // writing a new row for it would bring back an account without rights.
    if (row.isEmpty())
        throw db::DbError(QStringLiteral("帐号 %1 已不存在").arg(userCode));
    row.first();
    // Tested before the new texts, so a wrong old password is the result reported even when the
    // new ones differ as well.
    if (oldPassword != CryptText(row[QStringLiteral("lanPassword")].toString(), Decipher))
        return PasswordChange::WrongOldPassword;
    if (newPassword != repeatedPassword)
        return PasswordChange::NewPasswordsDiffer;
    // Addressed by LandID, not by account code: if two rows shared a code, only the one whose old
    // password was checked would change.
    connection.execute(QStringLiteral("UPDATE Land SET lanPassword = ? WHERE LandID = ?"),
                       {CryptText(newPassword, Encipher), row[QStringLiteral("LandID")].toInt64()});
    return PasswordChange::Changed;
}

QString StoredLoginPassword(db::Connection& connection, const QString& userCode)
{
    const QVariant stored = connection.scalar(
        QStringLiteral("SELECT lanPassword FROM Land WHERE lanBarbarismCode = ? ORDER BY LandID"), {userCode});
    return CryptText(db::value::toText(stored), Decipher);
}

} // namespace kx::security
