#pragma once

#include <QString>

#include <functional>

namespace kx::security {

// The account view: every column of Land plus the chain columns of the
// staff record that is the account's highest node (left join, so accounts
// without a staff record still appear). Callers append their own WHERE.
QString accountViewSql();
// The same view in two parts, for a paged list statement.
QString accountViewColumns();
QString accountViewFrom();

// The account box may hold "code,anything" (pasted from a list); only the
// part before the first comma is the account code.
QString accountCodeFromInput(const QString& typed);

// What one press of "登陆" came to.
enum class LoginCheck {
    AskAgain,      // unknown account: the window stays
    WrongPassword, // the window stays, the password box takes the focus
    Granted,       // account and password are good; call complete()
    Ended,         // the connection is closed: the program ends
};

// The rules of the login window without the window: the account lookup,
// the failed-password counter, disabling an account, the bookkeeping and
// the session values. Messages go through the Dialogs service.
class LoginLogic {
public:
    // A window may see this many wrong passwords (of any accounts); the one
    // that reaches it disables the account it was typed for.
    static constexpr int MaxWrongPasswords = 5;

    // Checks an account code (already cut at the comma) and a password.
    // Fills the session values of the account even when the login then
    // fails; they mean something only after complete() succeeded.
    LoginCheck check(const QString& account, const QString& password);

    // After Granted, with the window hidden: the timed-backup check (server
    // kind), the login count and time, the login time of the session. False
    // when the bookkeeping failed: the user was told and the connection is
    // closed.
    bool complete();

    int wrongPasswords() const { return wrongPasswords_; }

private:
    LoginCheck refuseWrongPassword();

    int wrongPasswords_ = 0;
    qint64 landId_ = 0;
};

// The timed backup runs at login on the server kind, before the login is
// recorded, and gives every user the admin account's auto-lock seconds. The
// backup code installs it at start-up; until then nothing runs. Returns the
// previous check.
using TimedBackupCheck = std::function<void()>;
TimedBackupCheck setTimedBackupCheck(TimedBackupCheck check);

} // namespace kx::security
