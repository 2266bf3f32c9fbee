#pragma once

#include <QString>

namespace kx::db {
class Connection;
}

namespace kx::security {

// What one press of "确定" in the password change dialog came to.
enum class PasswordChange {
    WrongOldPassword,   // the stored password is another: nothing changed
    NewPasswordsDiffer, // the two new boxes disagree: nothing changed
    Changed,
};

// Changes the login password (lanPassword, enciphered) of account
// `userCode` when `oldPassword` is its stored one (case and spaces count)
// and the two new texts agree; empty new texts set an empty password. The
// export password is left alone, and so is the session: until the next
// login, unlocking takes the password the user logged in with. Raises
// DbError when the account is gone or the update fails.
PasswordChange ChangeLoginPassword(db::Connection& connection, const QString& userCode, const QString& oldPassword,
                                   const QString& newPassword, const QString& repeatedPassword);

// The stored login password of account `userCode`, deciphered; empty when
// there is no such account. What the maintenance windows ask the admin for
// before they change the whole database.
QString StoredLoginPassword(db::Connection& connection, const QString& userCode);

} // namespace kx::security
