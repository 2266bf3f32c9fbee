/*
 * Checks the schedule rule for timed backups, then drives the backup and restore commands through
 * scripted dialogs. The fixture puts recording lambdas into the shared backupServices() table and
 * the program starter, so a test sees which file, password and database a command passed on. A
 * command test typically queues answers in dialogs_, installs a modal handler that plays the user
 * in the options window, runs the command and compares messages, recorded calls and session state.
 * TearDown puts the services and the starter back. The last test uses the saved routines instead
 * and compares table dumps around a full round trip.
 */
#include "maintenance/BackupActions.h"
#include "maintenance/BackupForm1.h"
#include "maintenance/TimedBackup.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "BackupSupport.h"
#include "support/ProgramDatabase.h"
#include "support/WindowDriver.h"
#include "ui/Modal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kx::maintenance {
namespace {

using ui::ScriptedDialogs;

// ---------------------------------------------------------------- schedule

TEST(TimedBackupDueTest, CodeAndDay)
{
    // The weekdays matter as much as the dates: 1 December 2026 is a Tuesday and the 2nd a
    // Wednesday, so neither can satisfy the Monday, Saturday or Sunday codes by accident.
    const QDate monday(2026, 12, 21), sunday(2026, 12, 20), saturday(2026, 12, 19), first(2026, 12, 1),
        second(2026, 12, 2);
    const struct {
        // Codes 1 to 7 count weekdays from Monday, which is also how QDate::dayOfWeek() numbers
        // them; 8, -1 and 0 stand outside that range and need rules of their own.
        int code;
        QDate day;
        bool due;
    } cases[] = {
        {8, monday, true},     {8, second, true},     // daily
        {1, monday, true},     {1, sunday, false},    // Monday only
        {7, sunday, true},     {7, monday, false},    {7, saturday, false}, // 7 is Sunday, not Saturday
        {6, saturday, true},   {6, sunday, false},
        {-1, first, true},     {-1, second, false},   // the first of the month
        {0, monday, false},    {0, first, false},     // off
        {9, monday, false},    {-2, first, false},    // unknown codes never run
    };
    // The code and the day are streamed into the failure text because all rows share this one
    // EXPECT line, which alone would not tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(TimedBackupDue(c.code, c.day), c.due) << c.code << " " << c.day.toString(Qt::ISODate).toStdString();
}

// ---------------------------------------------------------------- commands

// What the scripted backup routines were asked to do.
struct RoutineCall {
    QString file;
    QString password;
    // Holds server.database and server.file joined together, so one string identifies the target
    // for either kind of database and tests can compare it without branching on the kind.
    QString database;
};

// The program connected to a fresh database of either kind, logged in as
// admin, with the backup routines replaced by scripted ones that write a
// file (backup) or record the call, and fail when told to.
class BackupCommandTest : public test::ProgramDbTest {
protected:
    // Order matters here: the base class has to provide the database before the main connection
    // can open it, and the current services must be saved before the lambdas replace them.
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a database that was never set up.
        if (HasFatalFailure())
            return;
        db::mainConnection().open(database().params());
        // The timed backup writes its file into this folder, so pointing it at the test's own
        // directory lets the tests predict the path.
        session().TmpDir = programDir_.file(QStringLiteral("tmp"));
        session().userCode = QStringLiteral("admin");
        // The session outlives a single test, so a password or success flag left by an earlier one
        // must not be mistaken for a result of this one.
        session().backupPassword.clear();
        session().backupSucceeded = false;
        // The password column holds the enciphered form. The value mixes Chinese characters with
        // lower-case letters, so both the text encoding and the case of the comparison get
        // exercised.
        conn().execute(QStringLiteral("UPDATE Land SET lanPassword = ? WHERE lanBarbarismCode = 'admin'"),
                       {CryptText(QStringLiteral("秘密pw"), Encipher)});

        saved_ = backupServices();
        backupServices().backup = [this](const db::ConnectionParams& server, const QString& file,
                                          const QString& password, const BackupProgress& progress) {
            // The call is recorded before anything can fail, so a backup that throws still counts
            // as attempted.
            backups_.push_back({file, password, server.database + server.file});
            // The callback may be empty, and calling an empty std::function would throw
            // std::bad_function_call.
            if (progress)
                progress(QStringLiteral("正在备份"));
            // Throwing before the file is opened means that a scripted failure leaves nothing at
            // the chosen path, which FailedBackupSaysWhyAndIsNotRemembered checks.
            if (failWith_)
                throw BackupError(failWith_);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                throw BackupError("cannot write");
            // The content is irrelevant, but the file must really exist: the second timed check on
            // the same day recognises the earlier backup by it.
            out.write("backup");
        };
        backupServices().restore = [this](const db::ConnectionParams& server, const QString& file,
                                           const QString& password, const BackupProgress&) {
            // The program's own session must be gone before the swap.
            restoredWhileConnected_ = db::mainConnection().isOpen();
            restores_.push_back({file, password, server.database + server.file});
            // Restore fails with WrongBackupPassword rather than the BackupError used above; the
            // message text reaches the user through the error dialog in both cases.
            if (failWith_)
                throw WrongBackupPassword(failWith_);
        };
        // Reads the member at call time, so a test can change administrator_ between two commands
        // without installing the service again.
        backupServices().isAdministrator = [this](db::Connection&) { return administrator_; };
        // Only the program name is noted and success reported, so a restart requested by the
        // restore command does not launch a second process during the tests.
        previousStarter_ = SetProgramStarter([this](const QString& program) {
            started_ << program;
            return true;
        });
    }
    void TearDown() override
    {
        // The installed lambdas capture this fixture, so they must be gone before it is destroyed;
        // a later call through them would use a dead object.
        backupServices() = saved_;
        SetProgramStarter(std::move(previousStarter_));
        ProgramDbTest::TearDown();
    }

    // Answers the options dialog: `drive` fills it and presses its buttons.
    ui::ScopedModalHandler answerOptions(std::function<void(QWidget&)> drive)
    {
        // The handler works only while the returned object lives, so callers keep it in a named
        // variable inside a block around the command. The callback is copied into the lambda
        // because the parameter ends with this function.
        return ui::ScopedModalHandler([drive](QWidget& window) {
            drive(window);
            return 0;
        });
    }
    static void encrypt(QWidget& w, const QString& password)
    {
        // click() toggles the box, so this must run once per window: a second call would switch
        // encryption off again.
        test::child<QCheckBox>(w, "RzCheckBox1")->click();
        test::child<QLineEdit>(w, "Edit2")->setText(password);
    }

    ui::ScopedScriptedDialogs dialogs_;
    BackupServices saved_;
    ProgramStarter previousStarter_;
    std::vector<RoutineCall> backups_, restores_;
    QStringList started_;
    // Null lets the scripted routines succeed; any other value becomes the text of the exception
    // they throw.
    const char* failWith_ = nullptr;
    bool administrator_ = true;
    // Set by the restore lambda at the moment it is entered, because looking at the connection
    // after the command returns could not show the order of closing and restoring.
    bool restoredWhileConnected_ = false;
};

// Each row breaks exactly one condition: \"zhang\" has administrator rights but the wrong user
// code, while \"admin\" has the right code but no rights. Both rows run against both commands,
// giving four refusals.
TEST_P(BackupCommandTest, RefusalsComeBeforeTheDialog)
{
    const struct {
        const char* user;
        bool administrator;
        QString message;
    } cases[] = {
        {"zhang", true, QStringLiteral("此功能仅向超级用户\"admin\"开放!")},
        {"admin", false, QStringLiteral("此功能仅对\"sa\"用户开放,点击\"确定\"以返回!")},
    };
    int shownWindows = 0;
    // No window is expected, so this handler only counts; were one to open, it would return at
    // once instead of waiting for a user.
    ui::ScopedModalHandler count([&](QWidget&) { ++shownWindows; return 0; });
    for (const auto& c : cases) {
        for (auto* command : {&RunBackupCommand, &RunRestoreCommand}) {
            session().userCode = QString::fromLatin1(c.user);
            administrator_ = c.administrator;
            // Texts accumulate across commands, so the exact one-element comparison below needs an
            // empty list each time.
            dialogs_->clear();
            command(nullptr);
            EXPECT_EQ(dialogs_->texts(), QStringList{c.message}) << c.user;
        }
    }
    EXPECT_EQ(shownWindows, 0);
    EXPECT_TRUE(backups_.empty());
    EXPECT_TRUE(restores_.empty());
}

TEST_P(BackupCommandTest, BackupOptionsAndFileChoice)
{
    const QString existing = programDir_.file(QStringLiteral("existing.bak"));
    // Opening for writing creates the empty file, which is enough to trigger the overwrite
    // question; the temporary QFile closes it again at the end of the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString fresh = programDir_.file(QStringLiteral("fresh.bak"));

    struct Case {
        const char* what;
        std::function<void(QWidget&)> drive;
        // isNull() is what separates the two meanings, since a null QString and an empty one
        // compare equal with ==. The same distinction in backedUpWith tells \"no backup\" from
        // \"backup without a password\".
        QString file;               // answer of the save dialog ("" = cancelled, null = not asked)
        std::optional<bool> overwrite; // answer of the overwrite question
        QStringList texts;
        QString backedUpWith;       // the password the backup ran with; null = no backup
    };
    const QString success = QStringLiteral("数据库备份成功!");
    const Case cases[] = {
        {"plain backup into a new file", [](QWidget& w) { test::clickIn(w, "RzButton1"); }, fresh, {}, {success},
         QStringLiteral("")},
        {"encrypted, the password as typed",
         [](QWidget& w) { encrypt(w, QStringLiteral("Ab 1")); test::clickIn(w, "RzButton1"); }, fresh, {},
         {success}, QStringLiteral("Ab 1")},
        {"an empty password is refused and the dialog stays",
         [](QWidget& w) {
             // The first button must leave the window open after the refusal. The second click
             // then cancels it, which explains why the refusal is the only text expected.
             encrypt(w, QString());
             test::clickIn(w, "RzButton1");
             test::clickIn(w, "RzButton2");
         },
         QString(), {}, {QStringLiteral("不允许空密码!")}, QString()},
        {"cancelled", [](QWidget& w) { test::clickIn(w, "RzButton2"); }, QString(), {}, {}, QString()},
        {"closed without a button", [](QWidget&) {}, QString(), {}, {QStringLiteral("密码不正确,禁止备份!")},
         QString()},
        {"the file choice cancelled", [](QWidget& w) { test::clickIn(w, "RzButton1"); }, QStringLiteral(""), {}, {},
         QString()},
        {"an existing file kept", [](QWidget& w) { test::clickIn(w, "RzButton1"); }, existing, false,
         {QStringLiteral("此文件已经存在,覆盖吗?")}, QString()},
        {"an existing file replaced", [](QWidget& w) { test::clickIn(w, "RzButton1"); }, existing, true,
         {QStringLiteral("此文件已经存在,覆盖吗?"), success}, QStringLiteral("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backups_.clear();
        dialogs_->clear();
        // The scripted backup really creates this file, so without the removal the second case
        // would run into the overwrite question that the first did not get.
        QFile::remove(fresh);
        // A password from an earlier backup is planted on purpose: the plain cases expect an empty
        // password, so they fail if the command picks up the old one.
        session().backupPassword = QStringLiteral("before");
        if (!c.file.isNull())
            dialogs_->answerFile(c.file);
        if (c.overwrite)
            dialogs_->answer(*c.overwrite);
        {
            // The inner block ends the handler's life right after the command, before the results
            // are looked at and the next case installs its own.
            auto handler = answerOptions(c.drive);
            RunBackupCommand(nullptr);
        }
        EXPECT_EQ(dialogs_->texts(), c.texts);
        EXPECT_TRUE(dialogs_->scriptDone());
        if (c.backedUpWith.isNull()) {
            EXPECT_TRUE(backups_.empty());
            continue;
        }
        ASSERT_EQ(backups_.size(), 1u);
        EXPECT_EQ(backups_[0].file, c.file);
        EXPECT_EQ(backups_[0].password, c.backedUpWith);
        EXPECT_TRUE(session().backupSucceeded);
    }
}

TEST_P(BackupCommandTest, FailedBackupSaysWhyAndIsNotRemembered)
{
    // The message imitates a version mismatch reported by the backup tool; the checks below look
    // for a piece of it, proving that the cause is shown and not just a general failure text.
    failWith_ = "pg_dump 的主版本 15 与服务器的主版本 16 不一致";
    dialogs_->answerFile(programDir_.file(QStringLiteral("x.bak")));
    {
        auto handler = answerOptions([](QWidget& w) { test::clickIn(w, "RzButton1"); });
        RunBackupCommand(nullptr);
    }
    // shown() includes the file dialog, whereas texts() in the other tests lists only the
    // messages, so the expected count here is two.
    ASSERT_EQ(dialogs_->shown().size(), 2u); // the file dialog, then the error
    EXPECT_EQ(dialogs_->last().kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("错误!"));
    EXPECT_TRUE(dialogs_->last().text.startsWith(QStringLiteral("数据库备份出错!")));
    EXPECT_TRUE(dialogs_->last().text.contains(QStringLiteral("主版本 15")));
    EXPECT_FALSE(session().backupSucceeded);
    EXPECT_FALSE(QFileInfo::exists(programDir_.file(QStringLiteral("x.bak"))));
}

TEST_P(BackupCommandTest, RestoreChecksTheAdminPasswordThenRestoresAndRestarts)
{
    // This file is never created: the file name comes from the scripted dialog and the scripted
    // restore only records it.
    const QString file = programDir_.file(QStringLiteral("in.bak"));
    const QString question = QStringLiteral("数据恢复需要一些时间,并且恢复任务完成后本应用程序将自动重启,继续吗?");
    const QString wrongLogin = QStringLiteral("登陆密码不正确,请重新输入!");
    struct Case {
        const char* what;
        std::function<void(QWidget&)> drive;
        bool fileAsked;
        std::optional<bool> confirm;
        const char* failure;
        QStringList texts;
        QString restoredWith; // null = no restore
    };
    const Case cases[] = {
        {"wrong login password, then cancelled",
         [](QWidget& w) {
             // Differs from the stored password only in the case of its last two letters, so a
             // comparison that ignores case would let it through and break this row.
             test::child<QLineEdit>(w, "Edit1")->setText(QStringLiteral("秘密PW"));
             test::clickIn(w, "RzButton1");
             test::clickIn(w, "RzButton2");
         },
         false, {}, nullptr, {wrongLogin}, QString()},
        {"the question answered Cancel",
         [](QWidget& w) {
             test::child<QLineEdit>(w, "Edit1")->setText(QStringLiteral("秘密pw"));
             test::clickIn(w, "RzButton1");
         },
         true, false, nullptr, {question}, QString()},
        {"restored with the backup password",
         [](QWidget& w) {
             // Two passwords are in play: encrypt() enters the one protecting the backup file,
             // while Edit1 takes the admin's login password. Only \"bk\" may reach the restore
             // routine.
             encrypt(w, QStringLiteral("bk"));
             test::child<QLineEdit>(w, "Edit1")->setText(QStringLiteral("秘密pw"));
             test::clickIn(w, "RzButton1");
         },
         true, true, nullptr, {question, QStringLiteral("数据库恢复成功,本应用程序将自动重启!")}, QStringLiteral("bk")},
        {"a failed restore still restarts",
         [](QWidget& w) {
             test::child<QLineEdit>(w, "Edit1")->setText(QStringLiteral("秘密pw"));
             test::clickIn(w, "RzButton1");
         },
         true, true, "备份密码不正确", {question, QStringLiteral("数据库恢复出错,数据库没有得到更新,本应用程序将自动重启!\n\n备份密码不正确")},
         QStringLiteral("")},
        {"closed without a button", [](QWidget&) {}, false, {}, nullptr, {QStringLiteral("密码不正确，禁止恢复！")},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A restore that went ahead has closed the main connection, so the case after it needs a
        // new one; after a refused or cancelled case it is still open.
        if (!db::mainConnection().isOpen())
            db::mainConnection().open(database().params());
        restores_.clear();
        started_.clear();
        dialogs_->clear();
        failWith_ = c.failure;
        // Answers are queued only for the dialogs a case should reach: the file choice, then the
        // confirmation question.
        if (c.fileAsked)
            dialogs_->answerFile(file);
        if (c.confirm)
            dialogs_->answer(*c.confirm);
        {
            auto handler = answerOptions(c.drive);
            RunRestoreCommand(nullptr);
        }
        EXPECT_EQ(dialogs_->texts(), c.texts);
        EXPECT_TRUE(dialogs_->scriptDone());
        if (c.restoredWith.isNull()) {
            EXPECT_TRUE(restores_.empty());
            EXPECT_TRUE(started_.isEmpty());
            // Backing out at any of these stages must leave the running program usable, so the
            // connection may not be closed before the user has confirmed.
            EXPECT_TRUE(db::mainConnection().isOpen());
            continue;
        }
        ASSERT_EQ(restores_.size(), 1u);
        EXPECT_EQ(restores_[0].file, file);
        EXPECT_EQ(restores_[0].password, c.restoredWith);
        EXPECT_EQ(restores_[0].database, database().params().database + database().params().file);
        EXPECT_FALSE(restoredWhileConnected_);
        // The starter is called after a failed restore too, because by then the session is closed.
        // AppDir is joined without a separator, so it has to end with one.
        EXPECT_EQ(started_, QStringList{session().AppDir + QStringLiteral("Kaixun")});
    }
}

TEST_P(BackupCommandTest, TimedBackupRunsOnceADayWithTheAdminPassword)
{
    // lanTimeBackup holds the schedule code, with 8 meaning daily, and lanTimeLock the seconds
    // that should arrive in autoLockSeconds.
    conn().execute(QStringLiteral("UPDATE Land SET lanTimeBackup = 8, lanTimeLock = 123 WHERE lanBarbarismCode = 'admin'"));
    // The file name is the date part of the timestamp passed in: \"2026-12-16 08:30:00\" gives
    // \"2026-12-16\". Both checks on that day therefore arrive at the same path.
    const QString path = programDir_.file(QStringLiteral("tmp/2026-12-16"));

    RunTimedBackupCheck(QStringLiteral("2026-12-16 08:30:00"));
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("定时备份自动启动,并将加密备份,密码为admin帐号的登陆密码!"),
                                              QStringLiteral("数据库备份成功!")}));
    ASSERT_EQ(backups_.size(), 1u);
    EXPECT_EQ(backups_[0].file, path);
    // The column holds the enciphered password, so getting the readable text here shows that it
    // was deciphered before being used for the backup.
    EXPECT_EQ(backups_[0].password, QStringLiteral("秘密pw"));
    EXPECT_EQ(session().autoLockSeconds, 123);
    EXPECT_TRUE(QFileInfo::exists(path));

    // A second login the same day only reports the file.
    dialogs_->clear();
    RunTimedBackupCheck(QStringLiteral("2026-12-16 17:00:00"));
    // The expected text ends with a space after the path, which the exact comparison requires.
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("今日已备份!备份地址及文件名为:") + path + QLatin1Char(' ')});
    EXPECT_EQ(backups_.size(), 1u);
}

TEST_P(BackupCommandTest, TimedBackupOnOtherDaysOnlySetsTheLockTime)
{
    // 2026-12-16 is a Wednesday; 7 is Sunday, 0 is off.
    for (int code : {7, 1, 0, -1}) {
        conn().execute(QStringLiteral("UPDATE Land SET lanTimeBackup = ?, lanTimeLock = 45 WHERE lanBarbarismCode = 'admin'"),
                       {code});
        // Zeroing the value makes each code prove that it sets the lock time itself; otherwise the
        // 45 from the previous pass would satisfy the check.
        session().autoLockSeconds = 0;
        RunTimedBackupCheck(QStringLiteral("2026-12-16 08:30:00"));
        EXPECT_EQ(session().autoLockSeconds, 45) << code;
    }
    EXPECT_TRUE(dialogs_->shown().empty());
    EXPECT_TRUE(backups_.empty());
    EXPECT_FALSE(QFileInfo::exists(programDir_.file(QStringLiteral("tmp/2026-12-16"))));
}

TEST_P(BackupCommandTest, ServerRoundTripThroughBothCommands)
{
    if (kind() != db::Kind::Server)
        GTEST_SKIP() << "the two menu items exist on the server kind only";
    // The starter stays scripted, so the restore at the end still only records its restart. The
    // same services are put back again by TearDown, which does no harm.
    backupServices() = saved_; // the real routines
    test::fillBackupRows(conn());
    const QStringList before = test::dumpTables(conn());
    const QString file = programDir_.file(QStringLiteral("shop.bak"));

    dialogs_->answerFile(file);
    {
        auto handler = answerOptions([](QWidget& w) { encrypt(w, QStringLiteral("备份pw")); test::clickIn(w, "RzButton1"); });
        RunBackupCommand(nullptr);
    }
    ASSERT_EQ(dialogs_->texts(), QStringList{QStringLiteral("数据库备份成功!")});
    EXPECT_TRUE(session().backupSucceeded);

    test::changeBackupRows(conn());
    // Guards the final comparison: if the changes had no effect, the dumps would match even when
    // the restore did nothing.
    ASSERT_NE(test::dumpTables(conn()), before);
    // conn() is separate from the main connection that the restore command closes itself, so the
    // test has to give it up on its own.
    conn().close(); // the restore ends every session of the database

    dialogs_->clear();
    dialogs_->answerFile(file);
    dialogs_->answer(true);
    {
        auto handler = answerOptions([](QWidget& w) {
            encrypt(w, QStringLiteral("备份pw"));
            test::child<QLineEdit>(w, "Edit1")->setText(QStringLiteral("秘密pw"));
            test::clickIn(w, "RzButton1");
        });
        RunRestoreCommand(nullptr);
    }
    // Entry 0 is the confirmation question. value() yields an empty string when the entry is
    // absent, so a missing message fails the check instead of reading out of range.
    EXPECT_EQ(dialogs_->texts().value(1), QStringLiteral("数据库恢复成功,本应用程序将自动重启!"));
    // One restart is expected from the restore; the backup before it must not ask for any.
    EXPECT_EQ(started_.size(), 1);
    // The admin password changed above is part of what was backed up.
    EXPECT_EQ(test::dumpTables(*db::openConnection(database().params())), before);
}

// Parameterised tests run only once instantiated; this runs the fixture's tests for both database
// kinds, which is why the round trip above has to skip one of them.
KX_INSTANTIATE_BOTH_KINDS(BackupCommandTest);

} // namespace
} // namespace kx::maintenance
