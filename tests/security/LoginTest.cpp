// The login window "用户登陆", driven through its controls on both database
// kinds: the account lookup, wrong passwords, disabled accounts, the login
// bookkeeping, the session values and the ways the window ends.

#include "security/LandForm1.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "db/RowEditor.h"
#include "data/Session.h"
#include "security/CapsLock.h"
#include "fakes/ScriptedDialogs.h"
#include "support/ProgramDatabase.h"
#include "support/QtPrinters.h"
#include "ui/Modal.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

using db::Kind;

const QString Caption = QStringLiteral("提示框");
const QString UnknownAccount = QStringLiteral("该帐号不存在,请重新输入帐号!");
const QString WrongPassword = QStringLiteral("密码与帐号不符,请重新输入密码!");
const QString TooManyWrong = QStringLiteral("系统拒绝频繁使用错误的密码进行登陆,并已取消该用户的授权,请与管理员联系!");
const QString AccessRefused = QStringLiteral("可能没有获得访问授权或授权已取消,请与管理员联系!");
// Shown when a login cannot be recorded, whatever the cause. The text speaks of date and time
// formats, but the bookkeeping test below gets it from a failing trigger.
const QString BookkeepingFailed = QStringLiteral("本软件运行需要主机:短日期格式为(yyyy-mm-dd),时间格式为(HH:mm:ss),"
                                                 "请选择\"自定义\"按此设置并重启本软件!");

// Filled by position in the tests, so the order of the fields matters: {"zhang", "pw", 0} sets
// visitSetup to 0 and keeps the remaining defaults. The defaults describe an account that may log
// in.
struct Account {
    QString code;
    // Plain text, as the user would type it; addAccount() enciphers it before storing.
    QString password;
    // 1 lets the account log in, 0 marks it as disabled. The fifth wrong password sets the stored
    // value to 0.
    int visitSetup = 1;
    // Becomes the key of the staff record and also the account's lanRecordVisit, from which the
    // login builds the session's scope. Accounts added in the same test are given different nodes.
    QString highestNode = QStringLiteral("0001");
    QString rights = QStringLiteral(",A,B,B1,");
    QString exportPassword = QStringLiteral("exp");
    int timeLock = 60;
};

// Accessors for the controls of a shown login window.
struct LoginWindow {
    // A reference to the window that ShowLoginDialog() owns the life of, so the accessors are for
    // use inside the drive callback only.
    TLandForm1& form;

    template <class W>
    W* control(const char* name)
    {
        // Both the object name and the widget class must match; a control of that name but of
        // another class counts as missing.
        W* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << "no control " << name;
        return w;
    }
    QLineEdit* account() { return control<QLineEdit>("Edit1"); }
    QLineEdit* password() { return control<QLineEdit>("Edit2"); }
    void press(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    // Replaces the text of both boxes each time, so it can be called repeatedly on one window
    // without leftovers from the last attempt.
    void logIn(const QString& code, const QString& typedPassword)
    {
        account()->setText(code);
        password()->setText(typedPassword);
        press("RzBitBtn3");
    }
};

// Each test stores its accounts through conn(), drives the real login window through runLogin() or
// attempt(), and then looks at four things: the messages, the program's connection, the session
// and the stored rows. conn() stays usable when the program closes its own connection, which is
// what allows the rows to be checked after a login that ended the program.
class LoginTest : public test::ProgramDbTest {
protected:
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // The session names the database kind as text, so the test parameter is translated here,
        // before any login window is opened.
        session().DbKind = kind() == Kind::Embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL");
        db::mainConnection().open(database().params());
    }

    // An account and the staff record of its highest node.
    void addAccount(const Account& a)
    {
        db::RowEditor staff(conn(), QStringLiteral("StaffFile"));
        staff.append();
        staff.setValue(QStringLiteral("staID"), a.highestNode);
        staff.setValue(QStringLiteral("staName"), a.code);
        staff.setValue(QStringLiteral("LeaderCode"), QStringLiteral("00000000"));
        // The path from the top down to the account's own node, with a comma on both ends: node
        // 0001 gives ",TOP,00000000,0001,".
        staff.setValue(QStringLiteral("AllLeaderVsSelfCode"), QStringLiteral(",TOP,00000000,") + a.highestNode + ',');
        staff.post();

        db::RowEditor land(conn(), QStringLiteral("Land"));
        land.append();
        land.setValue(QStringLiteral("lanBarbarismCode"), a.code);
        // Both passwords are stored enciphered, while the tests type them and expect them in the
        // session as plain text. A login therefore has to decipher the stored value.
        land.setValue(QStringLiteral("lanPassword"), CryptText(a.password, Encipher));
        land.setValue(QStringLiteral("lanEducePassWord"), CryptText(a.exportPassword, Encipher));
        land.setValue(QStringLiteral("lanName"), a.code + QStringLiteral(" 全名"));
        land.setValue(QStringLiteral("lanSimpleName"), a.code);
        // The bare node without commas. The login turns it into a scope with a comma on each side,
        // so 0007 becomes ",0007,".
        land.setValue(QStringLiteral("lanRecordVisit"), a.highestNode);
        land.setValue(QStringLiteral("lanElseVisit"), a.rights);
        land.setValue(QStringLiteral("lanVisitSetup"), a.visitSetup);
        land.setValue(QStringLiteral("lanTimeLock"), a.timeLock);
        land.post();
    }

    // The account's row as stored.
    db::ResultSet landRow(const QString& code)
    {
        // Exactly one row is expected, so this also notices an account that was stored twice. The
        // result is returned already standing on its row.
        db::ResultSet rows = conn().query(QStringLiteral("SELECT * FROM Land WHERE lanBarbarismCode = ?"), {code});
        EXPECT_EQ(rows.rowCount(), 1) << code.toStdString();
        rows.first();
        return rows;
    }

    // Asks the database in the SQL of its own kind, so stamps made by the server are compared with
    // the same clock and not with that of the test machine.
    QDateTime serverClock()
    {
        return parse(db::value::toText(conn().scalar(conn().dialect().serverTimeSql())));
    }
    static QDateTime parse(const QString& text)
    {
        // Cuts the text after the seconds, which drops a fraction if there is one. Text of any
        // other shape gives an invalid QDateTime, so callers check isValid() before doing
        // arithmetic with it.
        return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // Opens the login window as start-up does; `drive` works it while shown.
    void runLogin(const std::function<void(LoginWindow&)>& drive)
    {
        // The handler is installed first and then ShowLoginDialog() creates the window and hands
        // it over. The returned result is a plain 0 whatever happened; tests judge the outcome by
        // the window's visibility and by the connection.
        ui::ScopedModalHandler modal([&](QWidget& w) {
            auto* form = qobject_cast<TLandForm1*>(&w);
            EXPECT_NE(form, nullptr) << "the login window is a TLandForm1";
            if (!form)
                return 0;
            form->show();
            LoginWindow window{*form};
            drive(window);
            return 0;
        });
        security::ShowLoginDialog();
    }

    // One press of "登陆" in a new login window.
    struct Attempt {
        bool windowStays = false;
        bool connectionOpen = false; // while the window was still there
    };
    // The two flags together tell how the attempt ended. Window gone and connection open means
    // logged in; window gone and connection closed means the program is to end; window still there
    // and connection open means the user is asked again. They are read inside the callback because
    // the window does not outlive runLogin().
    Attempt attempt(const QString& code, const QString& password)
    {
        Attempt a;
        runLogin([&](LoginWindow& w) {
            w.logIn(code, password);
            a.windowStays = w.form.isVisible();
            a.connectionOpen = db::mainConnection().isOpen();
        });
        return a;
    }

    ui::ScopedScriptedDialogs dialogs_;
};

TEST_P(LoginTest, AccountTypedWithACommaIsLookedUpByThePartBeforeIt)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("pw")});
    QString shownAccount;
    bool visibleAfter = true;
    runLogin([&](LoginWindow& w) {
        w.logIn(QStringLiteral("zhang,san"), QStringLiteral("pw"));
        // The box is read back because the login also rewrites it: "zhang,san" is cut at the comma
        // and "zhang" remains.
        shownAccount = w.account()->text();
        visibleAfter = w.form.isVisible();
    });
    EXPECT_EQ(shownAccount, QStringLiteral("zhang"));
    EXPECT_FALSE(visibleAfter);
    // The texts are printed on failure, since an unexpected message usually names the reason the
    // login was refused.
    EXPECT_TRUE(dialogs_->shown().empty()) << dialogs_->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(db::mainConnection().isOpen());
    EXPECT_EQ(session().userCode, QStringLiteral("zhang"));
}

TEST_P(LoginTest, FifthWrongPasswordOfTheWindowDisablesTheAccountTypedThen)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("pw1"), 1, QStringLiteral("0001")});
    addAccount({QStringLiteral("lisi"), QStringLiteral("pw2"), 1, QStringLiteral("0002")});
    // Taken before the first attempt, as the lower bound for the exit stamp checked at the end.
    const QDateTime before = serverClock();

    bool openAfterFour = false, visibleAfterFour = false, passwordFocused = false;
    runLogin([&](LoginWindow& w) {
        // A widget has the keyboard focus only inside the active window, so the focus check after
        // the fourth attempt depends on this.
        QApplication::setActiveWindow(&w.form);
        // Three for zhang, the fourth for lisi: the count is the window's,
        // not the account's.
        for (const char* code : {"zhang", "zhang", "zhang", "lisi"})
            w.logIn(QString::fromLatin1(code), QStringLiteral("wrong"));
        // The state between the fourth and the fifth attempt is recorded here, because the fifth
        // closes everything.
        openAfterFour = db::mainConnection().isOpen();
        visibleAfterFour = w.form.isVisible();
        passwordFocused = w.password()->hasFocus();
        // The fifth failure in this window but only the second for lisi. lisi is disabled
        // nonetheless, while zhang with three failures stays enabled.
        w.logIn(QStringLiteral("lisi"), QStringLiteral("wrong"));
    });

    EXPECT_TRUE(openAfterFour);
    EXPECT_TRUE(visibleAfterFour);
    EXPECT_TRUE(passwordFocused);
    // Five attempts give six messages: the last one is first answered like the others and then
    // followed by the refusal.
    EXPECT_EQ(dialogs_->texts(), (QStringList{WrongPassword, WrongPassword, WrongPassword, WrongPassword,
                                              WrongPassword, TooManyWrong}));
    for (const auto& shown : dialogs_->shown())
        EXPECT_EQ(shown.caption, Caption);
    EXPECT_FALSE(db::mainConnection().isOpen());

    db::ResultSet lisi = landRow(QStringLiteral("lisi"));
    EXPECT_EQ(lisi[QStringLiteral("lanVisitSetup")].toInt(), 0);
    const QDateTime exit = parse(lisi[QStringLiteral("lanExitDate")].toString());
    ASSERT_TRUE(exit.isValid()) << lisi[QStringLiteral("lanExitDate")].toString().toStdString();
    // secsTo() counts from the start time to the stamp. Up to 5 seconds later is accepted, and the
    // next line allows the stamp to be one second earlier: a start at 10:00:07 and a stamp of
    // 10:00:06 give -1.
    EXPECT_LE(before.secsTo(exit), 5);
    EXPECT_GE(before.secsTo(exit), -1);
    EXPECT_EQ(landRow(QStringLiteral("zhang"))[QStringLiteral("lanVisitSetup")].toInt(), 1);
}

// A disabled account: the password is judged first, so a wrong guess looks
// like any other wrong guess and the window stays.
TEST_P(LoginTest, DisabledAccountIsRefusedOnlyWithItsRightPassword)
{
    struct Case {
        const char* name;
        const char* typed;
        QStringList messages;
        bool windowStays;
    };
    // Only the right password reveals that the account is disabled, and only then does the window
    // close. visitSetup is 0 in both cases.
    const Case cases[] = {
        {"right password", "pw", {AccessRefused}, false},
        {"wrong password", "nope", {WrongPassword}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The account and its staff record are removed and added again for each case, because
        // addAccount() appends and would otherwise leave zhang there twice. In the first round
        // there is nothing to delete.
        conn().execute(QStringLiteral("DELETE FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("zhang")});
        conn().execute(QStringLiteral("DELETE FROM StaffFile WHERE staID = ?"), {QStringLiteral("0001")});
        addAccount({QStringLiteral("zhang"), QStringLiteral("pw"), 0});
        // The right-password case ends with the program's connection closed, so the next case
        // needs it opened again.
        db::mainConnection().open(database().params());
        dialogs_->clear();

        const Attempt a = attempt(QStringLiteral("zhang"), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialogs_->texts(), c.messages);
        EXPECT_EQ(a.windowStays, c.windowStays);
        // In both cases the connection shares the window's fate: it stays open while the user may
        // try again and is closed when the program is to end.
        EXPECT_EQ(a.connectionOpen, c.windowStays);
        // An attempt that was refused is not counted as a login.
        EXPECT_EQ(landRow(QStringLiteral("zhang"))[QStringLiteral("lanLandDegree")].toInt(), 0);
    }
}

TEST_P(LoginTest, EachLoginCountsOnceAndIsStampedWithServerTime)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("pw")});
    // n is both the round and the expected count: 1 after the first login, 2 after the second. A
    // login that counted twice would already fail in round one.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        db::mainConnection().open(database().params());
        const QDateTime before = serverClock();
        EXPECT_FALSE(attempt(QStringLiteral("zhang"), QStringLiteral("pw")).windowStays);
        // On failure the messages are printed, and the test stops before it reads stamps that were
        // never written.
        ASSERT_TRUE(db::mainConnection().isOpen()) << dialogs_->texts().join(QLatin1Char('|')).toStdString();

        db::ResultSet row = landRow(QStringLiteral("zhang"));
        EXPECT_EQ(row[QStringLiteral("lanLandDegree")].toInt(), n);
        const QDateTime stamped = parse(row[QStringLiteral("lanLandDate")].toString());
        ASSERT_TRUE(stamped.isValid()) << row[QStringLiteral("lanLandDate")].toString().toStdString();
        // The times must come in order: the clock read before the login, then the stamp in the
        // row, then the session's login time. Each may be at most 5 seconds after the one before
        // it, and equal values pass because all are cut to whole seconds.
        EXPECT_GE(before.secsTo(stamped), 0);
        EXPECT_LE(before.secsTo(stamped), 5);
        const QDateTime loginTime = parse(session().loginTime);
        EXPECT_GE(stamped.secsTo(loginTime), 0);
        EXPECT_LE(stamped.secsTo(loginTime), 5);
    }
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_P(LoginTest, SuccessfulLoginFillsTheSessionValues)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("Pw9"), 1, QStringLiteral("0007"), QStringLiteral(",A,C,C1,"),
                QStringLiteral("出口"), 300});
    struct Case {
        const char* code;
        const char* password;
        QString name, scope, rights, loginPassword, exportPassword;
        int lockSeconds;
    };
    // admin is not added by this test; the account comes with the fresh database, with empty
    // rights and the top node 00000000 as its scope. zhang's row shows values that differ from the
    // defaults in Account, so none of them can match by accident.
    const Case cases[] = {
        {"admin", "admin", QStringLiteral("admin"), QStringLiteral(",00000000,"), QString(), QStringLiteral("admin"),
         QStringLiteral("admin"), 60},
        {"zhang", "Pw9", QStringLiteral("zhang 全名"), QStringLiteral(",0007,"), QStringLiteral(",A,C,C1,"),
         QStringLiteral("Pw9"), QStringLiteral("出口"), 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        db::mainConnection().open(database().params());
        // Emptied so that the scope found afterwards must come from this login; otherwise admin's
        // scope could linger into zhang's round.
        session().userScope.clear();
        attempt(QString::fromLatin1(c.code), QString::fromLatin1(c.password));
        ASSERT_TRUE(db::mainConnection().isOpen());
        const Session& s = session();
        EXPECT_EQ(s.userCode, QString::fromLatin1(c.code));
        EXPECT_EQ(s.userName, c.name);
        EXPECT_EQ(s.userScope, c.scope);
        EXPECT_EQ(s.rights, c.rights);
        EXPECT_EQ(s.loginPassword, c.loginPassword);
        EXPECT_EQ(s.exportPassword, c.exportPassword);
        EXPECT_EQ(s.autoLockSeconds, c.lockSeconds);
        // The ID is compared with the stored row because the database assigns it, so no fixed
        // number can be expected.
        EXPECT_EQ(s.landId, landRow(QString::fromLatin1(c.code))[QStringLiteral("LandID")].toInt64());
    }
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_P(LoginTest, PasswordsCompareWithRegardToCase)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("Pw")});
    runLogin([](LoginWindow& w) {
        // Both entries differ from "Pw" in case alone, one by its first letter and one by its
        // second. Two failures stay below the limit of five, so the account is not touched.
        w.logIn(QStringLiteral("zhang"), QStringLiteral("pw"));
        w.logIn(QStringLiteral("zhang"), QStringLiteral("PW"));
        // Wrong passwords leave the window open, so the exit button is what ends this run.
        w.press("RzBitBtn4");
    });
    EXPECT_EQ(dialogs_->texts(), (QStringList{WrongPassword, WrongPassword}));
}

TEST_P(LoginTest, MissingAdminAccountIsRecreatedAndTheProgramEnds)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("pw")});
    // Both halves of the admin account are removed, the Land row and the staff record of its node,
    // so the login has to restore both.
    conn().execute(QStringLiteral("DELETE FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("admin")});
    conn().execute(QStringLiteral("DELETE FROM StaffFile WHERE staID = ?"), {QStringLiteral("00000000")});

    // zhang's password is right, yet the window closes with the connection closed: restoring the
    // admin account takes the place of the login, and the program has to be started again.
    EXPECT_FALSE(attempt(QStringLiteral("zhang"), QStringLiteral("pw")).windowStays);
    EXPECT_FALSE(db::mainConnection().isOpen());
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("主登陆帐号已成功重建,帐号admin密码admin")});
    db::ResultSet admin = landRow(QStringLiteral("admin"));
    // The password is stored enciphered like any other, so it is deciphered before it is compared.
    EXPECT_EQ(CryptText(admin[QStringLiteral("lanPassword")].toString(), Decipher), QStringLiteral("admin"));
    EXPECT_EQ(admin[QStringLiteral("lanVisitSetup")].toInt(), 1);
    db::ResultSet staff = conn().query(QStringLiteral("SELECT * FROM StaffFile WHERE staID = ?"), {QStringLiteral("00000000")});
    ASSERT_EQ(staff.rowCount(), 1);
    staff.first();
    // admin's own node is the end of the path, so nothing follows 00000000 here; addAccount()
    // appends a further node for other accounts.
    EXPECT_EQ(staff[QStringLiteral("AllLeaderVsSelfCode")].toString(), QStringLiteral(",TOP,00000000,"));
    // The account that was typed did not log in.
    EXPECT_EQ(landRow(QStringLiteral("zhang"))[QStringLiteral("lanLandDegree")].toInt(), 0);
}

TEST_P(LoginTest, UnknownAccountOnlyAsksAgain)
{
    bool visible = false, open = false;
    runLogin([&](LoginWindow& w) {
        // The password is admin's, so the answer must come from the account not being found and
        // not from a password mismatch.
        w.logIn(QStringLiteral("nobody"), QStringLiteral("admin"));
        // Both flags are read before the second login, which closes the window when it succeeds.
        visible = w.form.isVisible();
        open = db::mainConnection().isOpen();
        // The same window still takes a good login.
        w.logIn(QStringLiteral("admin"), QStringLiteral("admin"));
    });
    EXPECT_TRUE(visible);
    EXPECT_TRUE(open);
    // One message for two logins: the unknown account caused it, and the good login added none.
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->last().caption, Caption);
    EXPECT_EQ(dialogs_->last().text, UnknownAccount);
    EXPECT_TRUE(db::mainConnection().isOpen());
    EXPECT_EQ(session().userCode, QStringLiteral("admin"));
}

TEST_P(LoginTest, ExitClosesTheConnectionAndTheWindow)
{
    // Starts as true so that the check below fails if the callback never ran.
    bool visible = true;
    runLogin([&](LoginWindow& w) {
        w.press("RzBitBtn4");
        visible = w.form.isVisible();
    });
    EXPECT_FALSE(visible);
    EXPECT_FALSE(db::mainConnection().isOpen());
    EXPECT_TRUE(dialogs_->shown().empty());
}

// Whatever makes the login unrecorded must end the program rather than let
// the user in: the window closes with the connection closed.
TEST_P(LoginTest, FailedBookkeepingEndsTheProgram)
{
    addAccount({QStringLiteral("zhang"), QStringLiteral("pw")});
    if (kind() == Kind::Embedded) {
        // The trigger rejects any UPDATE that sets the login count, so the password check passes
        // and only the recording fails. SQLite can raise the error within the trigger itself.
        conn().execute(QStringLiteral("CREATE TRIGGER no_login BEFORE UPDATE OF lanLandDegree ON Land "
                                      "BEGIN SELECT RAISE(ABORT, 'no login'); END"));
    } else {
        // In PostgreSQL a trigger calls a function, so the function has to exist before the
        // trigger is created. It needs no RETURN because it ends by raising the exception.
        conn().execute(QStringLiteral("CREATE FUNCTION no_login() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN RAISE EXCEPTION 'no login'; END $$"));
        conn().execute(QStringLiteral("CREATE TRIGGER no_login BEFORE UPDATE OF lanLandDegree ON Land "
                                      "FOR EACH ROW EXECUTE FUNCTION no_login()"));
    }

    EXPECT_FALSE(attempt(QStringLiteral("zhang"), QStringLiteral("pw")).windowStays);
    EXPECT_FALSE(db::mainConnection().isOpen());
    EXPECT_EQ(dialogs_->texts(), QStringList{BookkeepingFailed});
    EXPECT_EQ(session().shortTimeFormat, QStringLiteral("h:mm:ss"));
    EXPECT_TRUE(QFile::exists(errorLogPath())) << "the real cause is logged";
    // The rejected update leaves the count as it was.
    EXPECT_EQ(landRow(QStringLiteral("zhang"))[QStringLiteral("lanLandDegree")].toInt(), 0);
}

TEST_P(LoginTest, TimedBackupCheckRunsOnTheServerKindBeforeTheBookkeeping)
{
    int calls = 0;
    // -1 means the check never read the row. 0 means it ran before the login was counted; a 1
    // would mean it ran too late.
    qint64 degreeSeen = -1;
    // The setter returns the check that was installed before. It is kept and put back at the end,
    // since the new one refers to local variables of this test.
    security::TimedBackupCheck previous = security::setTimedBackupCheck([&] {
        ++calls;
        degreeSeen = landRow(QStringLiteral("admin"))[QStringLiteral("lanLandDegree")].toInt64();
    });
    attempt(QStringLiteral("admin"), QStringLiteral("admin"));
    EXPECT_TRUE(db::mainConnection().isOpen());
    // The embedded kind skips the check altogether, so the count tells the two kinds apart.
    EXPECT_EQ(calls, kind() == Kind::Server ? 1 : 0);
    if (kind() == Kind::Server) {
        EXPECT_EQ(degreeSeen, 0);
    }

    // A check that fails leaves nobody logged in and no window behind.
    security::setTimedBackupCheck([] { throw db::DbError(QStringLiteral("backup failed")); });
    // Opened anew so that the second login starts from the same state as the first.
    db::mainConnection().open(database().params());
    bool visible = true;
    runLogin([&](LoginWindow& w) {
        // Caught inside the callback so that the window's visibility can still be read after the
        // failure. On the embedded kind nothing is thrown, because the check is not called, and
        // the login goes through.
        try {
            w.logIn(QStringLiteral("admin"), QStringLiteral("admin"));
        } catch (const db::DbError&) {
            // The program's application object reports it.
        }
        visible = w.form.isVisible();
    });
    // Put back before the assertions below, and before the local variables used by the first check
    // go out of scope.
    security::setTimedBackupCheck(std::move(previous));
    if (kind() == Kind::Server) {
        EXPECT_FALSE(visible);
        EXPECT_FALSE(db::mainConnection().isOpen());
    } else {
        EXPECT_TRUE(db::mainConnection().isOpen());
    }
}

// The window's own behaviour, without a database.
TEST(LoginWindowTest, KeysMouseAndHints)
{
    // Stands in for the real key state: the probe reads this flag at each tick, so the test can
    // switch Caps Lock on and off by assignment.
    bool capsLock = false;
    TLandForm1::CapsLockProbe previous = TLandForm1::setCapsLockProbe([&] { return capsLock; });
    // Restores the previous probe on every way out, including a fatal assertion. The guard is
    // declared after the flag and the saved probe, so it runs before either is destroyed, and the
    // window in the inner block is gone by then.
    auto restore = qScopeGuard([&previous] { TLandForm1::setCapsLockProbe(std::move(previous)); });
    {
        TLandForm1 form;
        LoginWindow w{form};
        form.show();
        QApplication::setActiveWindow(&form);
        // The focus checks below mean nothing while the window is inactive, so the test stops here
        // if it does not become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

        EXPECT_EQ(form.windowTitle(), QStringLiteral("用户登陆"));
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        // The distance is the sum of the horizontal and the vertical offset. Up to 2 pixels are
        // allowed, because centring an odd size in an even one rounds by a pixel on each axis.
        EXPECT_LE((form.frameGeometry().center() - form.screen()->availableGeometry().center()).manhattanLength(), 2);
        EXPECT_EQ(w.password()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(w.password()->toolTip(), QStringLiteral("密码区分大小写"));
        EXPECT_TRUE(w.account()->hasFocus());

        // Down leads from the account to the password and Up leads back; the double click further
        // on also ends in the password box, with "admin" filled in as the account.
        QTest::keyClick(w.account(), Qt::Key_Down);
        EXPECT_TRUE(w.password()->hasFocus());
        QTest::keyClick(w.password(), Qt::Key_Up);
        EXPECT_TRUE(w.account()->hasFocus());

        QTest::mouseDClick(w.account(), Qt::LeftButton);
        EXPECT_EQ(w.account()->text(), QStringLiteral("admin"));
        EXPECT_TRUE(w.password()->hasFocus());

        // Neither Escape nor Alt+F4 nor the window manager's close ends the
        // login: a window closed that way would let start-up go on.
        QTest::keyClick(w.password(), Qt::Key_Escape);
        QTest::keyClick(w.password(), Qt::Key_F4, Qt::AltModifier);
        // close() sends the same close event a window manager would cause, so the window has to
        // refuse the event itself and not merely lack a close button.
        form.close();
        EXPECT_TRUE(form.isVisible());

        // The window's Caps Lock poll; its ticks are fired here rather than
        // waited for.
        auto* poll = form.findChild<QTimer*>(QStringLiteral("Timer1"));
        // Found by its object name; without the timer the remaining steps have nothing to work on.
        ASSERT_NE(poll, nullptr);
        EXPECT_TRUE(poll->isActive());
        EXPECT_EQ(poll->interval(), 50);
        // Emits the timer's signal at once, which runs whatever is connected to it. invokeMethod()
        // returns false if the call could not be made, hence the fatal checks on its result. A
        // real tick in between would do no harm, since it reads the same flag.
        const auto tick = [poll] { return QMetaObject::invokeMethod(poll, "timeout"); };
        EXPECT_TRUE(form.toolTip().isEmpty());
        capsLock = true;
        ASSERT_TRUE(tick());
        EXPECT_EQ(form.toolTip(), QStringLiteral("大写锁定键已经打开!"));
        // The second half of the cycle: the hint must also disappear when the key is switched off,
        // not just appear when it is switched on.
        capsLock = false;
        ASSERT_TRUE(tick());
        EXPECT_TRUE(form.toolTip().isEmpty());
    }
    // Without an X display the indicator cannot be read and counts as off.
    EXPECT_FALSE(security::capsLockOn());
}

// Covers the LoginTest suite, which runs once for each database kind. LoginWindowTest is a plain
// TEST without a database and runs once.
KX_INSTANTIATE_BOTH_KINDS(LoginTest);

} // namespace
} // namespace kx
