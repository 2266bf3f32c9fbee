// The password change dialog "修改密码", driven through its controls on both
// database kinds: the refusals, what is stored, and what stays as it was.

#include "security/EditPasswordForm1.h"
#include "security/LoginLogic.h"

#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/Session.h"
#include "db/RowEditor.h"
#include "fakes/ScriptedDialogs.h"
#include "support/ProgramDatabase.h"
#include "support/QtPrinters.h"
#include "support/WindowDriver.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Runs the password dialog against a real test database whose Land table holds two accounts, zhang
// and lisi, created with the same passwords. The form is built without arguments, so the fixture
// first opens the main connection and makes zhang the session's user. Each test fills the boxes,
// presses a button, then compares the recorded messages, the dialog's result and the deciphered
// Land columns. The second test also logs in with the new and the old password, to show that the
// stored value is the one a login reads.
const QString LoginPassword = QStringLiteral("Pw 1");
const QString ExportPassword = QStringLiteral("exp");

class PasswordChangeTest : public test::ProgramDbTest {
protected:
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so without this
        // check the code below would go on with no usable database.
        if (HasFatalFailure())
            return;
        // The session's kind string has to agree with the database kind this run is parameterized
        // on.
        session().DbKind = kind() == db::Kind::Embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL");
        db::mainConnection().open(database().params());
        addAccount(QStringLiteral("zhang"));
        addAccount(QStringLiteral("lisi"));
        session().userCode = QStringLiteral("zhang");
        // The session keeps both passwords in plain text, while the Land columns hold them
        // enciphered.
        session().loginPassword = LoginPassword;
        session().exportPassword = ExportPassword;
    }

    // Both accounts get identical passwords, so a change that reached the wrong row or the wrong
    // column shows up as a difference.
    void addAccount(const QString& code)
    {
        db::RowEditor land(conn(), QStringLiteral("Land"));
        land.append();
        land.setValue(QStringLiteral("lanBarbarismCode"), code);
        land.setValue(QStringLiteral("lanPassword"), CryptText(LoginPassword, Encipher));
        land.setValue(QStringLiteral("lanEducePassWord"), CryptText(ExportPassword, Encipher));
        // 1 is the value the users window writes for "允许"; "禁止" writes 0.
        land.setValue(QStringLiteral("lanVisitSetup"), 1);
        land.post();
    }

    // A column name cannot be bound as a parameter, so it is put into the SQL text and must be a
    // literal from the test; the code is bound. The result is deciphered, so this suits only the
    // two password columns.
    QString stored(const QString& code, const char* column)
    {
        const QString sql = QStringLiteral("SELECT %1 FROM Land WHERE lanBarbarismCode = ?").arg(QLatin1String(column));
        return CryptText(db::value::toText(conn().scalar(sql, {code})), Decipher);
    }

    // Fills the three boxes of a shown dialog and presses `button`.
    void fillAndPress(TEditPasswordForm1& form, const QString& old, const QString& first, const QString& second,
                      const char* button = "RzBitBtn1")
    {
        test::child<QLineEdit>(form, "Edit1")->setText(old);
        test::child<QLineEdit>(form, "Edit2")->setText(first);
        test::child<QLineEdit>(form, "Edit3")->setText(second);
        // The default button attempts the change; RzBitBtn2 is the cancelling one.
        test::clickIn(form, button);
    }

    // Messages pile up here for the whole test, so the loops clear it before each round.
    ui::ScopedScriptedDialogs dialogs_;
};

TEST_P(PasswordChangeTest, RefusalsKeepTheDialogOpenAndTheStoredPassword)
{
    const QString wrongOld = QStringLiteral("旧登陆密码不正确,请重新输入旧登陆密码!");
    const QString differing = QStringLiteral("新登陆密码不统一,请重新输入新登陆密码!");
    struct Case {
        const char* name;
        QString old, first, second;
        QString message;
    };
    // The stored "Pw 1" has a capital and an inner space, so the first three entries each differ
    // from it in one respect only: a check that folded case or trimmed would accept them.
    const Case cases[] = {
        {"other case", QStringLiteral("pw 1"), QStringLiteral("n"), QStringLiteral("n"), wrongOld},
        {"leading space", QStringLiteral(" Pw 1"), QStringLiteral("n"), QStringLiteral("n"), wrongOld},
        {"trailing space", QStringLiteral("Pw 1 "), QStringLiteral("n"), QStringLiteral("n"), wrongOld},
        {"empty old", QString(), QStringLiteral("n"), QStringLiteral("n"), wrongOld},
        // The old password is checked first.
        {"both wrong", QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b"), wrongOld},
        {"new differ", LoginPassword, QStringLiteral("a"), QStringLiteral("b"), differing},
        {"new differ by a space", LoginPassword, QStringLiteral("a"), QStringLiteral("a "), differing},
        {"second new empty", LoginPassword, QStringLiteral("a"), QString(), differing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->clear();
        TEditPasswordForm1 form;
        form.show();
        fillAndPress(form, c.old, c.first, c.second);
        // Comparing the whole list also proves that "both wrong" yields one message, not one for
        // each mistake.
        EXPECT_EQ(dialogs_->texts(), QStringList{c.message});
        EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(stored(QStringLiteral("zhang"), "lanPassword"), LoginPassword);
    }

    dialogs_->clear();
    TEditPasswordForm1 form;
    form.show();
    // These entries would pass every check, so only the choice of button keeps "n" from being
    // stored.
    fillAndPress(form, LoginPassword, QStringLiteral("n"), QStringLiteral("n"), "RzBitBtn2");
    EXPECT_FALSE(form.isVisible()) << "取消 closes";
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs_->shown().empty());
    EXPECT_EQ(stored(QStringLiteral("zhang"), "lanPassword"), LoginPassword);
}

// A new password, empty or not, is what the next login takes; the export
// password, the other accounts and the session's login password stay.
TEST_P(PasswordChangeTest, NewPasswordIsStoredForTheNextLoginOnly)
{
    for (const QString& newPassword : {QStringLiteral("新 pw"), QString()}) {
        SCOPED_TRACE(newPassword.toStdString());
        // There is no WHERE, so every account goes back to the old password. The second round
        // needs this: the first one left "新 pw" on zhang, and "Pw 1" would be refused as the old
        // password.
        conn().execute(QStringLiteral("UPDATE Land SET lanPassword = ?"), {CryptText(LoginPassword, Encipher)});
        session().userCode = QStringLiteral("zhang");
        session().loginPassword = LoginPassword;
        dialogs_->clear();

        TEditPasswordForm1 form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("修改密码"));
        form.show();
        // A widget reports focus only inside the active window, so this must come before the
        // hasFocus check.
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(test::child<QLineEdit>(form, "Edit1")->hasFocus());
        for (const char* box : {"Edit1", "Edit2", "Edit3"})
            EXPECT_EQ(test::child<QLineEdit>(form, box)->echoMode(), QLineEdit::Password) << box;
        fillAndPress(form, LoginPassword, newPassword, newPassword);

        EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("登陆密码修改成功!")});
        EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(stored(QStringLiteral("zhang"), "lanPassword"), newPassword);
        EXPECT_EQ(stored(QStringLiteral("zhang"), "lanEducePassWord"), ExportPassword);
        EXPECT_EQ(stored(QStringLiteral("lisi"), "lanPassword"), LoginPassword);
        EXPECT_EQ(session().loginPassword, LoginPassword) << "unlocking keeps the password of the login";
        EXPECT_EQ(session().exportPassword, ExportPassword);

        dialogs_->clear();
        security::LoginLogic login;
        EXPECT_EQ(login.check(QStringLiteral("zhang"), newPassword), security::LoginCheck::Granted);
        // Checked before the refused login below, so that only the granted one has to be silent.
        EXPECT_TRUE(dialogs_->shown().empty()) << dialogs_->texts().join(QLatin1Char('|')).toStdString();
        // The old password must fail now, which shows it was replaced.
        EXPECT_EQ(login.check(QStringLiteral("zhang"), LoginPassword), security::LoginCheck::WrongPassword);
    }
}

// TEST_P bodies run only through an instantiation; this one supplies the values that kind()
// returns.
KX_INSTANTIATE_BOTH_KINDS(PasswordChangeTest);

} // namespace
} // namespace kx
