// The window "初始化" on both kinds: its panels and the buttons rights hide,
// every refusal of "初始化…" before anything is deleted, a whole run, the
// embedded file's compaction and key change through the window, and the
// timed backup's panel on the server kind.

#include "maintenance/Initializeform1.h"

#include "data/ConfigLogic.h"
#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/DataModule1.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/ProgramDatabase.h"
#include "support/WindowDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>

#include <memory>

namespace kx::maintenance {
namespace {

using test::child;
using test::clickIn;

// The full text is compared with what the dialog shows. RefusalsChangeNothing also uses it to tell
// the one case that reaches the question from those refused earlier.
const QString Question = QStringLiteral("将清空(或按自定义选择性清空)凯迅订单管理系统中的所有数据,确认执行?");

// Each test gets a database with one customer row, settings that point to it, an open data module
// and the admin logged in with a backup behind him. A test then changes just what it needs,
// usually the login or the settings, before it calls open().
class InitializeFormTest : public test::ProgramDbTest {
protected:
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        // The settings must name the test database before the module is built, because its
        // connection is expected to be open right after the constructor.
        test::writeDatabaseSettings(session().settingsPath, database());
        module_ = std::make_unique<TDataModule1>();
        ASSERT_TRUE(module_->ADOConnection1.isOpen());
        // The global is a plain pointer to what module_ owns, so it is valid only until TearDown.
        DataModule1 = module_.get();
        loginAs(QStringLiteral("admin"), QString());
        // Without this the server kind would refuse every initialisation with the demand for a
        // backup; RefusalsChangeNothing turns it off where it wants that refusal.
        session().backupSucceeded = true;
        // No process is launched in the tests: the replacement notes the program's path and
        // reports whatever startSucceeds_ says.
        previousStarter_ = SetProgramStarter([this](const QString& program) {
            started_ << program;
            return startSucceeds_;
        });
        // This row is the witness for deletions: the count of CustomerFile stays 1 after a refusal
        // and falls to 0 after a full run.
        conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID) VALUES (?)"), {QStringLiteral("C1")});
    }

    void TearDown() override
    {
        // The order is the reverse of SetUp, so the window goes while the data module and the
        // global pointer to it still exist.
        window_.reset();
        // The starter set in SetUp captures this fixture, so it has to be replaced before the
        // fixture dies.
        SetProgramStarter(std::move(previousStarter_));
        DataModule1 = nullptr;
        module_.reset();
        ProgramDbTest::TearDown();
    }

    // Rights are codes enclosed in commas, such as ",A,E,E3,E3C,". The tests log in before they
    // open the window whose buttons they check.
    static void loginAs(const QString& user, const QString& rights)
    {
        session().userCode = user;
        session().rights = rights;
    }

    TInitializeform1& open()
    {
        // Assigning the new window directly would build it while the old one still lived; the
        // reset keeps it to one window at a time.
        window_.reset();
        window_ = std::make_unique<TInitializeform1>();
        window_->show();
        return *window_;
    }
    // setText replaces the whole content of the box and sends no key events.
    void type(const char* box, const QString& text) { child<QLineEdit>(*window_, box)->setText(text); }
    void click(const char* name) { clickIn(*window_, name); }
    // isHidden tells whether the widget itself was hidden, not whether a parent is. The rights
    // test can therefore expect the same buttons on both kinds, although each kind hides one of
    // the groups.
    bool shown(const char* name) { return !child<QWidget>(*window_, name)->isHidden(); }

    // A table name cannot be bound as a parameter, so it is put into the text. The query runs on
    // the test's own connection and still works after the window has closed the program's.
    qint64 count(const char* table)
    {
        return db::value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))));
    }

    // Answers are queued here before the click that needs them, and the texts shown are read back
    // afterwards.
    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
    std::unique_ptr<TInitializeform1> window_;
    QStringList started_;
    // When false, the starter reports failure, and the window is then expected to show the
    // program's path in a second dialog.
    bool startSucceeds_ = true;
    ProgramStarter previousStarter_;
};

TEST_P(InitializeFormTest, ShowsThePanelOfTheDatabaseKind)
{
    open();
    const bool embedded = kind() == db::Kind::Embedded;
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("初始化"));
    EXPECT_TRUE(shown("initGroup"));
    EXPECT_EQ(shown("databaseGroup"), embedded);
    EXPECT_EQ(shown("backupGroup"), !embedded);
}

// The admin needs no rights at all. For others E3 alone shows none of the three buttons; E3C
// brings the initialisation, E3B the compaction and E3A the password change.
TEST_P(InitializeFormTest, RightsHideTheButtonsOfUsersOtherThanAdmin)
{
    struct Case {
        const char* user;
        const char* rights;
        bool init, compact, password;
    };
    // Traced for ",A,E,E3,E3B,": RzButton3 is shown, while RzButton1 and RzButton4 stay hidden.
    const Case cases[] = {
        {"admin", "", true, true, true},
        {"clerk", ",A,E,E3,", false, false, false},
        {"clerk", ",A,E,E3,E3C,", true, false, false},
        {"clerk", ",A,E,E3,E3B,", false, true, false},
        {"clerk", ",A,E,E3,E3A,", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        loginAs(QString::fromLatin1(c.user), QString::fromLatin1(c.rights));
        open();
        EXPECT_EQ(shown("RzButton1"), c.init);
        EXPECT_EQ(shown("RzButton3"), c.compact);
        EXPECT_EQ(shown("RzButton4"), c.password);
        // The database key's hint is the admin's only.
        EXPECT_EQ(child<QPushButton>(*window_, "RzButton4")->toolTip().isEmpty(), !session().isAdmin());
    }
}

// The admin learns whether the file has a key, never the key itself.
TEST_P(InitializeFormTest, AdminHintSaysWhetherTheDatabaseHasAPassword)
{
    open();
    EXPECT_EQ(child<QPushButton>(*window_, "RzButton4")->toolTip(),
              QStringLiteral("仅admin用户可看见此信息:目前数据库没有密码"));
    // Only the settings change here, the database itself gets no key, so the different hint of the
    // second window must come from the settings. The value is stored enciphered, as the program
    // keeps it.
    IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("password"),
                   CryptText(QStringLiteral("geheim"), Encipher));
    open();
    const QString hint = child<QPushButton>(*window_, "RzButton4")->toolTip();
    EXPECT_FALSE(hint.contains(QStringLiteral("没有密码")));
    EXPECT_FALSE(hint.contains(QStringLiteral("geheim")));
    EXPECT_FALSE(hint.isEmpty());
}

// "全部" stands for every part and locks the boxes; "自定义" unlocks them and starts with none ticked,
// so a custom run deletes only what was chosen on purpose.
TEST_P(InitializeFormTest, AllAndCustomChooseTheParts)
{
    open();
    auto* parts = child<QGroupBox>(*window_, "partsGroup");
    EXPECT_FALSE(parts->isEnabled());
    EXPECT_EQ(window_->chosenParts(), allInitParts());

    child<QRadioButton>(*window_, "customRadio")->click();
    EXPECT_TRUE(parts->isEnabled());
    EXPECT_TRUE(window_->chosenParts().isEmpty());
    EXPECT_FALSE(child<QCheckBox>(*window_, "selectAllBox")->isChecked());

    // The box works both ways: the first click ticks every part, the second unticks them again.
    child<QCheckBox>(*window_, "selectAllBox")->click();
    EXPECT_EQ(window_->chosenParts(), allInitParts());
    child<QCheckBox>(*window_, "selectAllBox")->click();
    // Visits is clicked before Staff, yet the result lists Staff first: chosenParts() follows a
    // fixed order and not the order of the clicks.
    window_->partBox(InitPart::Visits)->click();
    window_->partBox(InitPart::Staff)->click();
    EXPECT_EQ(window_->chosenParts(), (QList<InitPart>{InitPart::Staff, InitPart::Visits}));

    // Going back to "全部" also ticks the boxes again, so the locked panel shows what will be
    // emptied.
    child<QRadioButton>(*window_, "allRadio")->click();
    EXPECT_FALSE(parts->isEnabled());
    EXPECT_TRUE(window_->partBox(InitPart::Staff)->isChecked());
    EXPECT_EQ(window_->chosenParts(), allInitParts());
}

// Each refusal stops before anything is deleted; the backup comes first,
// and only on the server kind.
TEST_P(InitializeFormTest, RefusalsChangeNothing)
{
    // The password is the login password typed into Edit4, not the key of the database file.
    struct Case {
        const char* what;
        const char* user;
        bool backedUp;
        const char* password;
        bool answer; // to the question, when asked
        QStringList texts;
    };
    const bool server = kind() == db::Kind::Server;
    const QString noBackup = QStringLiteral("请先行备份!");
    const QString notAdmin = QStringLiteral("此功能仅对admin用户开放!");
    const QString wrongPassword = QStringLiteral("登陆密码不正确,请重新输入!");
    // In the first case all the obstacles apply at once, so the single text shown reveals which
    // check runs first: the backup on the server kind, the admin check on the embedded one.
    // "Admin" against "admin" shows that the password is compared with its case. That row has no
    // backup on the embedded kind, which must not matter there.
    const Case cases[] = {
        {"no backup", "clerk", false, "wrong", false, {server ? noBackup : notAdmin}},
        {"not admin", "clerk", true, "admin", false, {notAdmin}},
        {"wrong password", "admin", server ? true : false, "Admin", false, {wrongPassword}},
        {"cancelled", "admin", true, "admin", false, {Question}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clerk holds E3C, so RzButton1 is there to be clicked and the refusal has to come
        // from the click itself, not from a hidden button.
        loginAs(QString::fromLatin1(c.user), QStringLiteral(",A,E,E3,E3C,"));
        session().backupSucceeded = c.backedUp;
        open();
        type("Edit4", QString::fromLatin1(c.password));
        // An answer is queued only where the question is reached; one left unused would make
        // scriptDone() fail at the end.
        if (c.texts.last() == Question)
            dialogs_->answer(c.answer);
        // Clearing drops the dialogs recorded for the previous case but keeps the answer queued
        // just above.
        dialogs_->clear();
        click("RzButton1");
        EXPECT_EQ(dialogs_->texts(), c.texts);
        EXPECT_EQ(dialogs_->last().caption, c.texts.last() == Question ? QStringLiteral("确认框") : QStringLiteral("提示框"));
        if (c.texts.last() == wrongPassword) {
            EXPECT_EQ(window_->focusWidget(), child<QWidget>(*window_, "Edit4"));
        }
        // A completed run closes this connection, so an open one shows that the run did not begin
        // to end the program.
        EXPECT_TRUE(db::mainConnection().isOpen());
        EXPECT_EQ(count("CustomerFile"), 1);
        EXPECT_EQ(count("Land"), 1);
    }
    EXPECT_TRUE(dialogs_->scriptDone());
}

// The clerk gives Land a second row beside the reserved admin before the run. The dialogs must
// come in this order: the question, the notice that the admin account was recreated, the success
// message.
TEST_P(InitializeFormTest, InitialisationEmptiesTheDatabaseAndRecreatesTheAdmin)
{
    test::addLandAccount(conn(), QStringLiteral("clerk"));
    open();
    type("Edit4", QStringLiteral("admin"));
    dialogs_->answer(true);
    click("RzButton1");
    EXPECT_EQ(dialogs_->texts(), (QStringList{Question, QStringLiteral("主登陆帐号已成功重建,帐号admin密码admin"),
                                              QStringLiteral("初始化成功!")}));
    // The program's connection is closed by now; count() reads through the test's own.
    EXPECT_EQ(count("CustomerFile"), 0);
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT lanBarbarismCode FROM Land"))), QStringLiteral("admin"));
    // The program ends: its connection is closed, the window too.
    EXPECT_FALSE(db::mainConnection().isOpen());
    EXPECT_TRUE(window_->isHidden());
}

// An empty choice is not refused: the run goes through to the success message and the customer row
// survives. Only the last dialog is compared.
TEST_P(InitializeFormTest, CustomWithNothingTickedDeletesNoRows)
{
    open();
    child<QRadioButton>(*window_, "customRadio")->click();
    type("Edit4", QStringLiteral("admin"));
    dialogs_->answer(true);
    click("RzButton1");
    EXPECT_EQ(dialogs_->texts().last(), QStringLiteral("初始化成功!"));
    EXPECT_EQ(count("CustomerFile"), 1);
}

KX_INSTANTIATE_BOTH_KINDS(InitializeFormTest);

// ------------------------------------------------- the embedded file

class InitializeFileTest : public InitializeFormTest {
protected:
    // The base SetUp needs conn() to insert its customer row, so the close can only come after it.
    // Tests of this fixture read through the main connection or openFile() instead of conn() and
    // count().
    void SetUp() override
    {
        InitializeFormTest::SetUp();
        // Only the program's connection may hold the file.
        conn().close();
    }
    // The settings name the file relative to the program folder, which is
    // not the working directory.
    void nameFileRelatively()
    {
        // If the file lay in the working directory, its bare name would be found there too, and
        // the tests could not tell that it was looked up in the program folder.
        const QFileInfo file(database().params().file);
        ASSERT_NE(file.absolutePath(), QDir::currentPath());
        // The trailing slash matters because names are appended to AppDir directly, as in AppDir +
        // "Kaixun".
        session().AppDir = file.absolutePath() + QLatin1Char('/');
        IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("DbName"), file.fileName());
    }
    // Opens the same file on a separate connection with another key; an empty one means no key. A
    // key that does not fit makes it throw DbError, which the tests use to learn whether the file
    // itself is encrypted.
    std::unique_ptr<db::Connection> openFile(const QString& password)
    {
        db::ConnectionParams p = database().params();
        p.password = password;
        return db::openConnection(p);
    }
};

// The settings hold a bare file name, so compaction has to find the file in the program folder.
// The row read through the main connection afterwards shows that it is open again on the same
// data.
TEST_P(InitializeFileTest, CompactionReopensTheConnection)
{
    nameFileRelatively();
    open();
    click("RzButton3");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("压缩成功!")});
    ASSERT_TRUE(db::mainConnection().isOpen());
    EXPECT_EQ(db::value::toInt64(db::mainConnection().get().scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile"))), 1);
}

TEST_P(InitializeFileTest, CompactionOfAFileThatIsHeldFails)
{
    std::unique_ptr<db::Connection> other = openFile({});
    // The uncommitted delete keeps the file locked by a second connection, so the compaction
    // cannot take it over. The main connection must be open afterwards all the same, and the
    // rollback gives the row back.
    other->begin();
    other->execute(QStringLiteral("DELETE FROM CustomerFile"));
    open();
    click("RzButton3");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("压缩失败!")});
    EXPECT_TRUE(db::mainConnection().isOpen());
    other->rollback();
}

TEST_P(InitializeFileTest, PasswordChangeRefusals)
{
    // A null focused marks the case that ends in a question instead of a refusal.
    struct Case {
        const char* oldBox;
        const char* newBox;
        const char* repeatBox;
        QString text;
        const char* focused;
    };
    // The file has no key, so "x" is a wrong old password, while " " passes because it is trimmed
    // to nothing. "neu" and "nue" differ and send the focus to Edit2. An empty box and a single
    // blank count as equal and empty, which leads to the question about having no password.
    const Case cases[] = {
        {"x", "neu", "neu", QStringLiteral("数据库旧密码不正确!"), "Edit1"},
        {" ", "neu", "nue", QStringLiteral("两次输入的数据库新密码不一致!"), "Edit2"},
        {"", "", " ", QStringLiteral("没有输入新密码,意即:不为此数据库设密码,确认继续吗?"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        open();
        type("Edit1", QString::fromLatin1(c.oldBox));
        type("Edit2", QString::fromLatin1(c.newBox));
        type("Edit3", QString::fromLatin1(c.repeatBox));
        // Answering no must leave things as they were, just as the two refusals do.
        if (!c.focused)
            dialogs_->answer(false);
        dialogs_->clear();
        click("RzButton4");
        EXPECT_EQ(dialogs_->texts(), QStringList{c.text});
        if (c.focused) {
            EXPECT_EQ(window_->focusWidget(), child<QWidget>(*window_, c.focused));
        }
        EXPECT_TRUE(db::mainConnection().isOpen());
        EXPECT_TRUE(IniReadString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("password")).isEmpty());
    }
    EXPECT_TRUE(started_.isEmpty());
    // The file still opens without a key, so nothing was encrypted along the way.
    EXPECT_NO_THROW(openFile({}));
}

TEST_P(InitializeFileTest, PasswordChangeStoresTheNewKeyAndRestarts)
{
    // A failed restart makes the window show the program's path as its second dialog, after the
    // message that the password was changed.
    startSucceeds_ = false;
    nameFileRelatively();
    open();
    // The blanks are trimmed before the comparison, so " neu " matches "neu", and "neu" is what
    // gets stored.
    type("Edit2", QStringLiteral(" neu "));
    type("Edit3", QStringLiteral("neu"));
    click("RzButton4");
    const QString program = session().AppDir + QStringLiteral("Kaixun");
    EXPECT_EQ(dialogs_->texts(),
              (QStringList{QStringLiteral("数据库密码修改成功,订单管理系统将关闭并自动重启!"), program}));
    EXPECT_EQ(started_, QStringList{program});
    EXPECT_EQ(CryptText(IniReadString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("Password")),
                        Decipher),
              QStringLiteral("neu"));
    EXPECT_EQ(db::readConfigFields(session().settingsPath).password, QStringLiteral("neu"));
    // The file was really rebuilt with the key: it opens with "neu" and still holds its row, and
    // it refuses to open without one.
    EXPECT_EQ(db::value::toInt64(openFile(QStringLiteral("neu"))->scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile"))), 1);
    EXPECT_THROW(openFile({}), db::DbError);
}

// A wrong key in the settings: the rebuild cannot open the file.
TEST_P(InitializeFileTest, AFailedPasswordChangeKeepsTheSettingsAndReopens)
{
    IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("password"),
                   CryptText(QStringLiteral("falsch"), Encipher));
    open();
    // The old password is checked against the settings, so "falsch" passes that check although the
    // file has no key. The failure comes later, at the rebuild, and must leave the stored key and
    // the file unchanged.
    type("Edit1", QStringLiteral("falsch"));
    type("Edit2", QStringLiteral("neu"));
    type("Edit3", QStringLiteral("neu"));
    click("RzButton4");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("数据库密码修改失败!")});
    EXPECT_EQ(db::readConfigFields(session().settingsPath).password, QStringLiteral("falsch"));
    EXPECT_TRUE(started_.isEmpty());
    EXPECT_NO_THROW(openFile({}));
}

// Compaction and the key belong to the panel shown for the embedded kind alone. The tests of the
// base fixture are not repeated here, since TEST_P ties a test to the suite it names.
INSTANTIATE_TEST_SUITE_P(Embedded, InitializeFileTest, ::testing::Values(db::Kind::Embedded), test::kindTestName);

// ------------------------------------------------- the timed backup panel

class TimedBackupPanelTest : public InitializeFormTest {
protected:
    QString stored()
    {
        return db::value::toText(conn().scalar(QStringLiteral("SELECT lanTimeBackup FROM Land WHERE lanBarbarismCode = ?"),
                                               {QStringLiteral("admin")}));
    }
    // Writes the code past the window, so that a test can also store one such as 9, which the
    // window refuses to save.
    void store(int code)
    {
        conn().execute(QStringLiteral("UPDATE Land SET lanTimeBackup = ? WHERE lanBarbarismCode = ?"),
                       {code, QStringLiteral("admin")});
    }
};

TEST_P(TimedBackupPanelTest, ShowsTheStoredCode)
{
    struct Case {
        int code;
        const char* radio;
        bool list, day;
        const char* listed;
    };
    // 8, -1 and 0 are daily, monthly and off. Other codes select weekly: 4 shows "4" and 7 shows
    // "日", while 9 matches no entry and leaves the list without a choice.
    const Case cases[] = {
        {8, "dailyRadio", false, false, ""},
        {-1, "monthlyRadio", false, true, ""},
        {0, "offRadio", false, false, ""},
        {4, "weeklyRadio", true, false, "4"},
        {7, "weeklyRadio", true, false, "日"},
        {9, "weeklyRadio", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        store(c.code);
        open();
        EXPECT_TRUE(child<QRadioButton>(*window_, c.radio)->isChecked());
        EXPECT_EQ(shown("weekdayList"), c.list);
        EXPECT_EQ(shown("monthDayBox"), c.day);
        EXPECT_EQ(child<QComboBox>(*window_, "weekdayList")->currentText(), QString::fromUtf8(c.listed));
    }
    // The day of the month is a fixed, read-only 1, which is why the monthly code -1 carries no
    // day.
    EXPECT_EQ(child<QLineEdit>(*window_, "monthDayBox")->text(), QStringLiteral("1"));
    EXPECT_TRUE(child<QLineEdit>(*window_, "monthDayBox")->isReadOnly());
    EXPECT_FALSE(child<QComboBox>(*window_, "weekdayList")->isEditable());
}

TEST_P(TimedBackupPanelTest, RadioClicksShowTheirControls)
{
    // One window serves all the clicks, so each must also hide what the one before it showed.
    open();
    struct Case {
        const char* radio;
        bool list, day;
    };
    for (const Case& c : {Case{"weeklyRadio", true, false}, Case{"monthlyRadio", false, true},
                          Case{"dailyRadio", false, false}, Case{"offRadio", false, false}}) {
        SCOPED_TRACE(c.radio);
        child<QRadioButton>(*window_, c.radio)->click();
        EXPECT_EQ(shown("weekdayList"), c.list);
        EXPECT_EQ(shown("monthDayBox"), c.day);
    }
}

TEST_P(TimedBackupPanelTest, SaveStoresTheCodeOrRefusesNoDay)
{
    // Code 9 opens as weekly with no day chosen. Saving that must be refused and must leave the 9
    // in place.
    store(9);
    open();
    click("saveBackupButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("请选择正确的日期!")});
    EXPECT_EQ(stored(), QStringLiteral("9"));

    struct Case {
        const char* radio;
        int day; // index in the list, for weekly
        const char* code;
    };
    // Weekly codes are the list index plus one: index 6 is "日" and gives 7, index 1 gives 2. For
    // the other choices the index is set too but has no effect on the code.
    for (const Case& c : {Case{"weeklyRadio", 6, "7"}, Case{"weeklyRadio", 1, "2"}, Case{"monthlyRadio", 0, "-1"},
                          Case{"dailyRadio", 0, "8"}, Case{"offRadio", 0, "0"}}) {
        SCOPED_TRACE(c.code);
        child<QRadioButton>(*window_, c.radio)->click();
        child<QComboBox>(*window_, "weekdayList")->setCurrentIndex(c.day);
        dialogs_->clear();
        click("saveBackupButton");
        EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("\"保存\"已成功执行!")});
        EXPECT_EQ(stored(), QString::fromLatin1(c.code));
    }
}

// Server only, because the backup panel is hidden on the embedded kind.
INSTANTIATE_TEST_SUITE_P(Server, TimedBackupPanelTest, ::testing::Values(db::Kind::Server), test::kindTestName);

} // namespace
} // namespace kx::maintenance
