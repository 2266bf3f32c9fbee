// The access settings dialog "访问配置", driven through its controls.

#include "data/Config.h"

#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/DatabaseSetup.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/DbTest.h"
#include "support/Files.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kx {
namespace {

// The table cases below each carry a name: it names the generated test and
// stands for the case in failure messages.
template <class Case>
    requires requires(const Case& c) { c.name; }
// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of the
// case structs. The constraint keeps it out of overload resolution for types without a `name`
// member.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Passed as the last argument of INSTANTIATE_TEST_SUITE_P. gtest accepts only letters, digits and
// underscores in these names and wants them unique within a suite, so a new case must follow that.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

using db::Kind;
using ui::ScriptedDialogs;

const QString TestPassed = QStringLiteral("测试通过!");
const QString TestFailed = QStringLiteral("测试失败!");
const QString FieldsMissing = QStringLiteral("请输入数据库服务器名和数据库名等");

// A shop database file as the database tool writes it.
void createShopDatabase(const QString& file, const QString& key = {})
{
    db::ConnectionParams p;
    p.kind = Kind::Embedded;
    p.file = file;
    p.password = key;
    p.createIfMissing = true;
    auto connection = db::openConnection(p);
    db::initializeDatabase(*connection, QString::fromLatin1(test::testAdminPassword()));
}

// A file that opens (its first page is sound) but whose table pages are
// garbage: only a check of the whole file finds the damage.
void createFileWithDamagedPages(const QString& file)
{
    {
        // The inner block ends the life of `connection` before the file is read and overwritten as
        // raw bytes below.
        db::ConnectionParams p;
        p.kind = Kind::Embedded;
        p.file = file;
        p.createIfMissing = true;
        auto connection = db::openConnection(p);
        connection->execute(QStringLiteral("CREATE TABLE t (x TEXT)"));
        // One transaction around all the inserts spares a commit per row. 500 rows of 200
        // characters come to about 100000 bytes, so with pages of 4096 bytes the table fills some
        // 25 leaves, well beyond the size asserted below.
        connection->begin();
        for (int i = 0; i < 500; ++i)
            connection->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(200, QLatin1Char('a' + i % 26))});
        connection->commit();
    }
    QByteArray bytes = test::readBytes(file);
    ASSERT_GT(bytes.size(), 100);
    // The file header holds the page size as two bytes, high byte first: 0x10 0x00 gives 0x10 << 8
    // | 0 = 4096. The casts matter because a plain char may be signed, and a byte from 0x80 up
    // would then turn the sum negative.
    const int pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    // Makes sure that leaves exist behind the two pages that are kept, otherwise the loop would
    // damage little or nothing and the case would prove nothing.
    ASSERT_GT(bytes.size(), 4 * pageSize);
    // Page 1 (the schema) and page 2 (the table's root) stay; its leaves go.
    for (qsizetype i = 2 * pageSize; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
    EXPECT_TRUE(test::writeBytes(file, bytes));
}

// Every test gets a fresh folder that plays the program folder, with its own settings file, and
// message boxes go to scripted dialogs. `dlg` is constructed with the fixture, before SetUp sets
// the paths and before a test writes settings, so the tests rely on the dialog reading the file
// when it is shown. Call setting() first and showDialog() after it.
class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is shared by the whole test program, so it is kept here in full and put back
        // in TearDown.
        saved_ = session();
        session().AppDir = dir.path() + QLatin1Char('/');
        session().settingsPath = dir.file(QStringLiteral("Kaixun.INI"));
    }
    void TearDown() override
    {
        // `dir` is a member and outlives TearDown, so the connection lets go of a database file in
        // it before the folder is removed. It also means the next test starts with the connection
        // closed.
        db::mainConnection().close();
        session() = saved_;
    }

    QString appFile(const char* name) const { return dir.file(QString::fromUtf8(name)); }

    // Finds a child by object name and widget type together, so a control of another type under
    // the same name counts as absent. EXPECT is used because the ASSERT macros do not compile in a
    // function that returns a value.
    template <class W>
    W* control(const char* name)
    {
        W* w = dlg.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << "no control " << name;
        return w;
    }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(name); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QRadioButton* radio(const char* name) { return control<QRadioButton>(name); }
    // The label is identified by its buddy, not by its text, because the text is what changes with
    // the database kind.
    QLabel* passwordLabel()
    {
        for (QLabel* label : dlg.findChildren<QLabel*>()) {
            if (label->buddy() == edit("edtPassword"))
                return label;
        }
        ADD_FAILURE() << "the password box has no label";
        return nullptr;
    }

    // Writes into the [Database] section of the test's settings file. `key` is read as Latin-1,
    // the value may hold any text; userName and password must be given in enciphered form.
    void setting(const char* key, const QString& value)
    {
        ASSERT_TRUE(IniWriteString(session().settingsPath, QStringLiteral("Database"), QString::fromLatin1(key), value));
    }
    // Reads the file, not the boxes, so it shows what 保存 really wrote. Enciphered values come back
    // still enciphered.
    QString stored(const char* key) const
    {
        return IniReadString(session().settingsPath, QStringLiteral("Database"), QString::fromLatin1(key));
    }
    // Shows the dialog and passes "测试" on the embedded shop file
    // kaixun.db, its name typed as `typedName`.
    void passEmbeddedTest(const QString& typedName)
    {
        // Nothing here selects the database kind, so the settings file must already say
        // DataType=ACCESS when this is called; both callers see to that.
        createShopDatabase(appFile("kaixun.db"));
        showDialog();
        type("edtDbName", typedName);
        // The file was created without a key, so a password that came from the settings has to be
        // cleared from the box first.
        type("edtPassword", QString());
        click(button("RzButton1"));
        // A failed ASSERT leaves only this helper, which is why callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(button("RzButton2")->isEnabled());
    }

    void showDialog()
    {
        dlg.show();
        // Mouse and key events are sent next, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    // Chinese arrives through the input method, the rest as key presses.
    void type(const char* editName, const QString& text)
    {
        QLineEdit* e = edit(editName);
        // Replaces what the settings put into the box. With an empty `text` the loop does not run
        // and the box just ends up empty.
        e->clear();
        for (const QChar ch : text) {
            // The loop goes by UTF-16 unit: "密 码1" becomes a commit, a key press for the space, a
            // commit and a key press. A character outside the basic plane would be split into two
            // commits, so keep test texts within it.
            if (ch.unicode() < 0x80) {
                QTest::keyClicks(e, QString(ch));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(ch));
                QApplication::sendEvent(e, &commit);
            }
        }
    }
    // Sends a mouse event instead of calling click() on the button, so the press takes the same
    // way through the widget as a user's.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Every box the dialog showed is an information box captioned with the
    // application title; returns their texts.
    QStringList titledTexts()
    {
        // The boxes pile up during a test until dialogs->clear(). A test that clicks more than
        // once therefore looks at the last text or clears the list in between.
        for (const ScriptedDialogs::Shown& s : dialogs->shown()) {
            EXPECT_EQ(s.kind, ScriptedDialogs::Kind::Information) << s.text.toStdString();
            EXPECT_EQ(s.caption, ui::Dialogs::applicationTitle()) << s.text.toStdString();
        }
        return dialogs->texts();
    }

    // The one place that states what the kind switches: for the embedded file the server, port and
    // user name boxes and 确定 are disabled, the password label changes and the name box gains a
    // hint. Name and password stay usable for both kinds.
    void expectKindRule(bool embedded)
    {
        // Some tests call this several times, and the trace tells which call a failure belongs to.
        SCOPED_TRACE(embedded ? "ACCESS" : "SQL");
        EXPECT_EQ(radio("RzRadioButton2")->isChecked(), embedded);
        EXPECT_EQ(radio("RzRadioButton1")->isChecked(), !embedded);
        EXPECT_EQ(passwordLabel()->text(), embedded ? QStringLiteral("数据库密码") : QStringLiteral("用户名密码"));
        EXPECT_EQ(edit("edtServer")->isEnabled(), !embedded);
        EXPECT_EQ(edit("edtPort")->isEnabled(), !embedded);
        EXPECT_EQ(edit("edtUserName")->isEnabled(), !embedded);
        EXPECT_EQ(button("RzBitBtn1")->isEnabled(), !embedded);
        EXPECT_TRUE(edit("edtDbName")->isEnabled());
        EXPECT_TRUE(edit("edtPassword")->isEnabled());
        EXPECT_EQ(edit("edtDbName")->toolTip(), embedded ? QStringLiteral("请输入文件全名(包括扩展名)") : QString());
    }

    test::TempDir dir;
    // Declared before `dlg`, so it is destroyed after it and the scripted boxes are in place for
    // the dialog's whole life.
    ui::ScopedScriptedDialogs dialogs;
    TConfig dlg;

private:
    Session saved_;
};

// ---- showing -------------------------------------------------------------

TEST_F(ConfigDialog, ShowsTheStoredSettingsWithUserNameAndPasswordDeciphered)
{
    setting("Server", QStringLiteral("db.example"));
    setting("port", QStringLiteral("15432"));
    setting("DbName", QStringLiteral("凯迅"));
    // The dialog deciphers these two values, so they are stored enciphered. The Chinese name and
    // the space inside the password check that such text survives the way there and back.
    setting("userName", CryptText(QStringLiteral("销售员"), Encipher));
    setting("password", CryptText(QStringLiteral("密 码1"), Encipher));
    setting("DataType", QStringLiteral("SQL"));
    showDialog();

    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("访问配置"));
    EXPECT_EQ(edit("edtServer")->text(), QStringLiteral("db.example"));
    EXPECT_EQ(edit("edtPort")->text(), QStringLiteral("15432"));
    EXPECT_EQ(edit("edtDbName")->text(), QStringLiteral("凯迅"));
    EXPECT_EQ(edit("edtUserName")->text(), QStringLiteral("销售员"));
    EXPECT_EQ(edit("edtPassword")->text(), QStringLiteral("密 码1"));
    EXPECT_EQ(edit("edtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(button("RzButton2")->isEnabled()) << "保存 before any test";
    EXPECT_TRUE(titledTexts().isEmpty());
}

struct KindCase {
    const char* name;
    // With nullopt the test writes no DataType line, which is a different case from a line that is
    // there with another value.
    std::optional<const char*> dataType; // nullopt: no key at all
    bool embedded;
};

class ConfigDialogKind : public ConfigDialog, public ::testing::WithParamInterface<KindCase> {};

// The comparison is exact, including case: "ACCESS" selects the embedded file, while "access"
// falls to the server kind like any other value.
TEST_P(ConfigDialogKind, OnlyExactlyAccessSelectsTheEmbeddedFile)
{
    // Written in each case so that the settings file exists even where DataType is left out; only
    // the key is missing then, not the whole file.
    setting("Server", QStringLiteral("db.example"));
    if (GetParam().dataType)
        setting("DataType", QString::fromLatin1(*GetParam().dataType));
    showDialog();
    expectKindRule(GetParam().embedded);
}

INSTANTIATE_TEST_SUITE_P(DataType, ConfigDialogKind,
                         ::testing::Values(KindCase{"Access", "ACCESS", true},
                                           KindCase{"LowerCaseAccess", "access", false},
                                           KindCase{"Sql", "SQL", false},
                                           KindCase{"Empty", "", false},
                                           KindCase{"Missing", std::nullopt, false}),
                         CaseName());

TEST_F(ConfigDialog, RadioButtonsApplyTheKindRule)
{
    showDialog();
    // No settings were written, so this is also the state of the dialog without a settings file:
    // the server kind.
    expectKindRule(false);
    click(radio("RzRadioButton2"));
    expectKindRule(true);
    click(radio("RzRadioButton1"));
    expectKindRule(false);
}

// The typed name and the clicked radio button were not saved, so a second showing has to drop
// both. DbName was not stored either, hence the empty box, while DataType=ACCESS brings the
// embedded kind back.
TEST_F(ConfigDialog, ShowingAgainReadsTheFileAgain)
{
    setting("DataType", QStringLiteral("ACCESS"));
    showDialog();
    type("edtDbName", QStringLiteral("typed.db"));
    click(radio("RzRadioButton1"));
    dlg.hide();
    dlg.show();
    EXPECT_EQ(edit("edtDbName")->text(), QString());
    expectKindRule(true);
}

// ---- 测试 ----------------------------------------------------------------

enum class Broken { UnreachableServer, PortNotANumber, MissingFile, EmptyName, GarbageFile, DamagedPages, WrongKey };

struct FailureCase {
    const char* name;
    Broken broken;
    const char* errorContains; // part of the error text shown first
};

class ConfigDialogTestFails : public ConfigDialog, public ::testing::WithParamInterface<FailureCase> {
protected:
    // Writes one set of settings that all cases share, then changes what the given case needs. It
    // must run before the dialog is shown, since the test types nothing and relies on the stored
    // values alone.
    void prepare(Broken broken)
    {
        // Two cases concern the server; the remaining five are about a file and store
        // DataType=ACCESS.
        const bool embedded = broken != Broken::UnreachableServer && broken != Broken::PortNotANumber;
        setting("DataType", embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL"));
        setting("Server", QStringLiteral("127.0.0.1"));
        setting("port", QStringLiteral("1"));
        setting("userName", CryptText(QStringLiteral("postgres"), Encipher));
        setting("DbName", QStringLiteral("shop.db"));
        switch (broken) {
        // The shared settings already describe this case: port 1 on the local machine, where no
        // server is expected to answer.
        case Broken::UnreachableServer:
            break;
        case Broken::PortNotANumber:
            setting("port", QStringLiteral("54x32"));
            break;
        // Nothing to do, because the folder is new and shop.db has not been created in it.
        case Broken::MissingFile:
            break;
        case Broken::EmptyName:
            // A name of blanks only has to fail like a missing one.
            setting("DbName", QStringLiteral("   "));
            break;
        case Broken::GarbageFile:
            // 8192 equal bytes hold no valid database header, so unlike the damaged file below
            // this one is not a database from its first byte on.
            EXPECT_TRUE(test::writeBytes(appFile("shop.db"), QByteArray(8192, '\x5A')));
            break;
        // The braces give `p` its own scope; without them the jump to the next case label would
        // cross its initialization and not compile.
        case Broken::DamagedPages: {
            createFileWithDamagedPages(appFile("shop.db"));
            // Opening alone does not notice.
            db::ConnectionParams p;
            p.file = appFile("shop.db");
            // Proves that the case reaches the check of the whole file. If opening already failed
            // here, the dialog's error would come from somewhere else.
            ASSERT_NO_THROW(db::openConnection(p));
            break;
        }
        case Broken::WrongKey:
            // The file is made with one key and the settings hold another, enciphered as the
            // dialog expects it.
            createShopDatabase(appFile("shop.db"), QStringLiteral("正确的钥匙"));
            setting("password", CryptText(QStringLiteral("错误的钥匙"), Encipher));
            break;
        }
    }
};

TEST_P(ConfigDialogTestFails, ShowsTheErrorThenFailedAndLeavesTheConnectionClosed)
{
    ASSERT_NO_FATAL_FAILURE(prepare(GetParam().broken));
    // The program's connection was open on another database before the test.
    createShopDatabase(appFile("previous.db"));
    db::ConnectionParams previous;
    previous.file = appFile("previous.db");
    // Without an open connection the isOpen() check at the end would hold even if the dialog left
    // the connection alone. Starting from an open one shows that a failed test closes it.
    db::mainConnection().open(previous);
    // Remembered so that one check fits all cases: in MissingFile it is false and must stay false,
    // in WrongKey it is true and the file must still be there.
    const bool fileExisted = QFile::exists(appFile("shop.db"));
    showDialog();

    click(button("RzButton1"));

    const QStringList texts = titledTexts();
    // Fatal, because the two elements are indexed next. The order counts: first the cause, then
    // the plain failure text.
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].contains(QString::fromUtf8(GetParam().errorContains))) << texts[0].toStdString();
    EXPECT_EQ(texts[1], TestFailed);
    EXPECT_FALSE(db::mainConnection().isOpen());
    EXPECT_FALSE(button("RzButton2")->isEnabled());
    EXPECT_EQ(QFile::exists(appFile("shop.db")), fileExisted) << "the test must never create the file";
}

// The file cases mostly expect the file name in the error, the server cases the address or the bad
// port. DamagedPages expects the text of the failed check instead, which tells it apart from an
// error on opening.
INSTANTIATE_TEST_SUITE_P(
    Broken, ConfigDialogTestFails,
    ::testing::Values(FailureCase{"UnreachableServer", Broken::UnreachableServer, "127.0.0.1"},
                      FailureCase{"PortNotANumber", Broken::PortNotANumber, "54x32"},
                      FailureCase{"MissingFile", Broken::MissingFile, "shop.db"},
                      FailureCase{"EmptyName", Broken::EmptyName, ""},
                      FailureCase{"GarbageFile", Broken::GarbageFile, "shop.db"},
                      FailureCase{"DamagedPages", Broken::DamagedPages, "检查未通过"},
                      FailureCase{"WrongKey", Broken::WrongKey, "shop.db"}),
    CaseName());

struct EmbeddedCase {
    const char* name;
    bool elsewhere;   // an absolute path outside the program folder
    const char* key;  // SQLCipher key in the password box
    const char* padding; // typed around the name and key
};

class ConfigDialogEmbeddedPasses : public ConfigDialog, public ::testing::WithParamInterface<EmbeddedCase> {
protected:
    // A second folder next to the fixture's `dir`, so a file in it can be found only through its
    // absolute path.
    test::TempDir elsewhere;
};

TEST_P(ConfigDialogEmbeddedPasses, OpensTheFileAsTheProgramsConnection)
{
    const EmbeddedCase& c = GetParam();
    const QString file = c.elsewhere ? elsewhere.file(QStringLiteral("其他.db")) : appFile("kaixun.db");
    createShopDatabase(file, QString::fromUtf8(c.key));
    setting("DataType", QStringLiteral("ACCESS"));
    showDialog();
    const QString pad = QString::fromLatin1(c.padding);
    // A bare name is looked up in the program folder, an absolute path is taken as it is. In the
    // padded case "  kaixun.db  " must open kaixun.db in that folder and "  k3y  " must fit a file
    // made with the key "k3y", so both are trimmed for the test.
    type("edtDbName", pad + (c.elsewhere ? file : QStringLiteral("kaixun.db")) + pad);
    type("edtPassword", pad + QString::fromUtf8(c.key) + pad);

    click(button("RzButton1"));

    EXPECT_EQ(titledTexts(), QStringList{TestPassed});
    ASSERT_TRUE(db::mainConnection().isOpen());
    // Compares with the full path, so the connection has to carry the resolved name and not the
    // one typed.
    EXPECT_EQ(db::mainConnection().params().file, file);
    // Reading a table proves that the file was opened with the right key; a newly initialized shop
    // database has one row here.
    EXPECT_EQ(db::mainConnection().get().scalar(QStringLiteral("SELECT count(*) FROM crm_blob")).toInt(), 1);
    EXPECT_TRUE(button("RzButton2")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(File, ConfigDialogEmbeddedPasses,
                         ::testing::Values(EmbeddedCase{"InProgramFolder", false, "", ""},
                                           EmbeddedCase{"InProgramFolderWithKey", false, "店铺钥匙", ""},
                                           EmbeddedCase{"AbsolutePathElsewhere", true, "k3y", ""},
                                           EmbeddedCase{"SpacesAroundNameAndKey", false, "k3y", "  "}),
                         CaseName());

TEST_F(ConfigDialog, ServerTestOpensTheDatabaseAsTheProgramsConnection)
{
    // Optional, so that the database can be created inside the try block and still live until the
    // end of the test.
    std::optional<test::FreshDatabase> fresh;
    try {
        fresh.emplace(Kind::Server, test::FreshDatabase::Content::Schema);
    } catch (const db::DbError& e) {
        FAIL() << "no test PostgreSQL cluster (scripts/test.sh starts one): " << e.what();
    }
    const QString database = fresh->params().database;
    // No settings are stored, so the dialog comes up with the server kind and its boxes can be
    // typed into.
    showDialog();
    type("edtServer", qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")));
    type("edtPort", qEnvironmentVariable("PGPORT"));
    type("edtDbName", database);
    type("edtUserName", qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
    type("edtPassword", QStringLiteral("unused"));

    click(button("RzButton1"));

    EXPECT_EQ(titledTexts(), QStringList{TestPassed});
    ASSERT_TRUE(db::mainConnection().isOpen());
    EXPECT_EQ(db::mainConnection().get().kind(), Kind::Server);
    // Asks the server itself which database it is connected to, instead of trusting the
    // connection's own parameters.
    EXPECT_EQ(db::mainConnection().get().scalar(QStringLiteral("SELECT current_database()")).toString(), database);
    EXPECT_TRUE(button("RzButton2")->isEnabled());
    // `fresh` is destroyed when the test body ends, earlier than TearDown runs, and PostgreSQL
    // refuses to drop a database that still has connections.
    db::mainConnection().close(); // before the database is dropped
}

// ---- 保存 ----------------------------------------------------------------

TEST_F(ConfigDialog, AFailedTestTakesBackSave)
{
    EXPECT_TRUE(test::writeBytes(session().settingsPath, "[Database]\nDataType=ACCESS\n"));
    ASSERT_NO_FATAL_FAILURE(passEmbeddedTest(QStringLiteral("kaixun.db")));
    // The first test passed and enabled 保存. Now a name without a file makes the second one fail,
    // which has to disable the button again.
    type("edtDbName", QStringLiteral("absent.db"));
    click(button("RzButton1"));
    EXPECT_EQ(titledTexts().last(), TestFailed);
    EXPECT_FALSE(button("RzButton2")->isEnabled()) << "保存 of settings whose test failed";
}

TEST_F(ConfigDialog, SaveWritesTheBoxesAndKeepsTheRestOfTheFile)
{
    // Timeout and the [TaiTou] section have no box in the dialog; they are here to show that
    // saving leaves them alone.
    EXPECT_TRUE(test::writeBytes(session().settingsPath,
               ("[Database]\nServer=old\nport=1\nDbName=old.db\nuserName=" + CryptText(QStringLiteral("旧"), Encipher)
                + "\npassword=" + CryptText(QStringLiteral("旧"), Encipher)
                + "\nDataType=ACCESS\nTimeout=30\n\n[TaiTou]\n采购单抬头=凯迅\n")
                   .toUtf8()));
    // The blanks around the name are ignored for the test but kept when saving, which is checked
    // on the raw lines further down.
    ASSERT_NO_FATAL_FAILURE(passEmbeddedTest(QStringLiteral(" kaixun.db ")));

    // The boxes are changed after the passed test. 保存 stays enabled and writes what they hold now,
    // not the values that were tested.
    click(radio("RzRadioButton1"));
    type("edtServer", QStringLiteral("db.example"));
    type("edtPort", QStringLiteral("15432"));
    type("edtUserName", QStringLiteral("销售员"));
    type("edtPassword", QStringLiteral("密 码1"));
    // Drops the box of the passed test, so the empty list below means that saving itself showed
    // nothing.
    dialogs->clear();
    click(button("RzButton2"));

    EXPECT_TRUE(titledTexts().isEmpty());
    EXPECT_EQ(stored("Server"), QStringLiteral("db.example"));
    EXPECT_EQ(stored("port"), QStringLiteral("15432"));
    EXPECT_EQ(stored("DataType"), QStringLiteral("SQL"));
    // Enciphering has to give the same result for the same text, or this comparison would not
    // hold. The next line checks the way back.
    EXPECT_EQ(stored("userName"), CryptText(QStringLiteral("销售员"), Encipher));
    EXPECT_EQ(CryptText(stored("userName"), Decipher), QStringLiteral("销售员"));
    EXPECT_EQ(CryptText(stored("password"), Decipher), QStringLiteral("密 码1"));
    EXPECT_EQ(stored("Timeout"), QStringLiteral("30"));
    EXPECT_EQ(IniReadString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("采购单抬头")),
              QStringLiteral("凯迅"));
    // Read as raw lines so that the blanks on both sides of the name are compared exactly and a
    // key written twice would show up.
    const QStringList lines = QString::fromUtf8(test::readBytes(session().settingsPath)).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("DbName= kaixun.db "))) << "the name is stored as typed";
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^password="), QRegularExpression::CaseInsensitiveOption))
                  .size(),
              1)
        << "one password key, whatever its case";

    // A second save without a new test in between: the kind follows the radio button again.
    click(radio("RzRadioButton2"));
    click(button("RzButton2"));
    EXPECT_EQ(stored("DataType"), QStringLiteral("ACCESS"));
}

// ---- 确定, Enter and 关闭 ------------------------------------------------

enum class Trigger { ClickOk, EnterInName, ReturnInName };

struct ConfirmCase {
    const char* name;
    bool embedded;
    const char* server;
    const char* port;
    const char* dbName;
    const char* userName;
    const char* password;
    Trigger trigger;
    // True if the dialog is expected to accept and close, false if it should show the
    // missing-fields message and stay open.
    bool closes;
};

class ConfigDialogConfirm : public ConfigDialog, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfigDialogConfirm, ClosesOnlyWithEveryValue)
{
    const ConfirmCase& c = GetParam();
    setting("DataType", c.embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL"));
    setting("Server", QString::fromUtf8(c.server));
    setting("port", QString::fromUtf8(c.port));
    setting("DbName", QString::fromUtf8(c.dbName));
    setting("userName", CryptText(QString::fromUtf8(c.userName), Encipher));
    setting("password", CryptText(QString::fromUtf8(c.password), Encipher));
    showDialog();
    dlg.activateWindow();
    // Key presses and focusWidget() depend on the focus, so the window must be active before the
    // trigger.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Starts the focus in the name box, so that finding it in the server box later shows the
    // dialog moved it there.
    edit("edtDbName")->setFocus();

    switch (c.trigger) {
    case Trigger::ClickOk:
        click(button("RzBitBtn1"));
        break;
    case Trigger::EnterInName:
        // Key_Enter is the key of the number pad, Key_Return the main one; both have to confirm.
        QTest::keyClick(edit("edtDbName"), Qt::Key_Enter);
        break;
    case Trigger::ReturnInName:
        QTest::keyClick(edit("edtDbName"), Qt::Key_Return);
        break;
    }

    if (c.closes) {
        EXPECT_TRUE(titledTexts().isEmpty());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    } else {
        EXPECT_EQ(titledTexts(), QStringList{FieldsMissing});
        EXPECT_TRUE(dlg.isVisible());
        if (!c.embedded) {
            // Checked for the server kind only, because the server box is disabled for ACCESS and
            // cannot take the focus.
            EXPECT_EQ(dlg.focusWidget(), edit("edtServer"));
        }
    }
    EXPECT_FALSE(db::mainConnection().isOpen()) << "confirming tests nothing";
}

// A user name of blanks counts as missing. ACCESS asks for server, port and user name as well,
// although their boxes are disabled, so the passing ACCESS case fills them through the settings.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigDialogConfirm,
    ::testing::Values(
        ConfirmCase{"AllFilled", false, "db.example", "5432", "kaixun", "sa", "pw", Trigger::ClickOk, true},
        ConfirmCase{"AllFilledEnterInName", false, "db.example", "5432", "kaixun", "sa", "pw", Trigger::EnterInName, true},
        ConfirmCase{"NoPassword", false, "db.example", "5432", "kaixun", "sa", "", Trigger::ClickOk, false},
        ConfirmCase{"BlankUserName", false, "db.example", "5432", "kaixun", "  ", "pw", Trigger::ClickOk, false},
        ConfirmCase{"NoPortReturnInName", false, "db.example", "", "kaixun", "sa", "pw", Trigger::ReturnInName, false},
        ConfirmCase{"AccessEmptyServerReturnInName", true, "", "", "kaixun.db", "", "key", Trigger::ReturnInName,
                    false},
        // 确定 is disabled for ACCESS, yet Enter in the name box still confirms.
        ConfirmCase{"AccessAllFilledEnterInName", true, "db.example", "5432", "kaixun.db", "sa", "key",
                    Trigger::EnterInName, true}),
    CaseName());

TEST_F(ConfigDialog, CloseRejects)
{
    showDialog();
    click(button("RzBitBtn2"));
    // This check carries the test: Rejected is also the result a QDialog reports before it has
    // been closed at all.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(titledTexts().isEmpty());
}

} // namespace
} // namespace kx
