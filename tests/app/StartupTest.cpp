// Start-up end to end: settings file, connection, settings dialog, main window.

#include "app/EntryPoints.h"
#include "app/Startup.h"
#include "data/DataModule1.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/DatabaseSetup.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/DbTest.h"
#include "ui/Modal.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

using namespace kx;

namespace {

// Each case writes Kaixun.INI into a temporary folder and calls runStartup with an executable path
// in that folder. It then checks what the scripted dialogs and the counters filled by onModal have
// recorded. onModal stands in for the user, so the modal windows are answered in code.
class StartupTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The lambda captures this and the fixture owns the handler, so the handler cannot outlive
        // the object it calls.
        modal_ = std::make_unique<ui::ScopedModalHandler>([this](QWidget& w) { return onModal(w); });
    }
    // The main connection is not a member of the fixture. A case that reached the main window
    // could otherwise hand an open connection to the next one.
    void TearDown() override { db::mainConnection().close(); }

    // Cases arrange the settings through these.
    QString exe() const { return dir_.file(QStringLiteral("Kaixun")); }
    QString ini() const { return dir_.file(QStringLiteral("Kaixun.INI")); }
    void set(const char* key, const QString& value)
    {
        // A failed ASSERT in a helper returns from the helper only. The test is marked as failed,
        // but its body goes on.
        ASSERT_TRUE(IniWriteString(ini(), QStringLiteral("Database"), QString::fromLatin1(key), value));
    }
    void makeEmbeddedDatabase(const QString& name)
    {
        db::ConnectionParams p;
        p.kind = db::Kind::Embedded;
        p.file = dir_.file(name);
        p.createIfMissing = true;
        // The connection is a temporary that ends with this statement, so the helper keeps no
        // handle on the file. onModal types the same word into the login window, so the two must
        // change together.
        db::initializeDatabase(*db::openConnection(p), QStringLiteral("admin"));
    }

protected:
    // What the modal windows saw.
    int onModal(QWidget& w)
    {
        // Windows are told apart by the exact class name in their meta-object, so renaming a
        // window class means changing the text here too.
        if (QByteArray(w.metaObject()->className()) == "TConfig") {
            ++configShown_;
            // The action runs before the dialog is reported as rejected, and the result is
            // Rejected whatever it did. ConnectionMadeInTheDialog still expects the start to go
            // on, so the state of the main connection has to decide, not the dialog's result.
            if (configAction_)
                configAction_();
            return QDialog::Rejected;
        }
        if (QByteArray(w.metaObject()->className()) == "TLandForm1") {
            // Log in with the reserved admin account the fixtures write.
            w.show();
            // Fields are looked up by object name, and findChild gives null when none matches, so
            // renaming a widget in the login window requires a change here.
            w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("admin"));
            w.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("admin"));
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("RzBitBtn3")), Qt::LeftButton);
            return 0;
        }
        if (qobject_cast<QMainWindow*>(&w)) {
            w.show();
            // Everything is recorded before the close() below, because a closed window no longer
            // counts as visible.
            mainWindowVisible_ = w.isVisible();
            mainWindowTitle_ = w.windowTitle();
            ++mainShown_;
            mainWindowConnected_ = db::mainConnection().isOpen();
            QWidget* music = app::MusicWindow();
            // isHidden() is true only for a widget that is itself hidden or was not shown.
            // !isVisible() would also hold for a shown child of a hidden parent and so prove less.
            musicWindowHiddenOnMain_ = music && music->isHidden() && music->parentWidget() == &w;
            w.close();
        }
        return 0;
    }

    test::TempDir dir_;
    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<ui::ScopedModalHandler> modal_;
    // When empty, the settings dialog is simply rejected.
    std::function<void()> configAction_;
    int configShown_ = 0;
    int mainShown_ = 0;
    bool mainWindowVisible_ = false;
    bool mainWindowConnected_ = false;
    bool musicWindowHiddenOnMain_ = false;
    QString mainWindowTitle_;
};

TEST_F(StartupTest, GoodEmbeddedDatabaseReachesTheMainWindow)
{
    // DbName below is a bare file name and the file lies beside the INI, so the start has to
    // resolve the name against the program's folder.
    makeEmbeddedDatabase(QStringLiteral("kaixun.db"));
    set("DataType", QStringLiteral("ACCESS"));
    set("DbName", QStringLiteral("kaixun.db"));

    EXPECT_EQ(app::runStartup(exe()), 0);
    EXPECT_EQ(mainShown_, 1);
    EXPECT_TRUE(mainWindowVisible_);
    EXPECT_TRUE(mainWindowConnected_);
    EXPECT_TRUE(musicWindowHiddenOnMain_);
    // The fixture does not create MusicData, so finding it shows that the start did.
    EXPECT_TRUE(QFile::exists(dir_.file(QStringLiteral("MusicData"))));
    EXPECT_EQ(mainWindowTitle_, QStringLiteral("凯迅订单管理系统"));
    EXPECT_EQ(configShown_, 0);
    EXPECT_TRUE(dialogs_->shown().empty());
    // The folder values follow the executable.
    EXPECT_EQ(session().AppDir, dir_.path() + QLatin1Char('/'));
    EXPECT_EQ(session().TmpDir, dir_.path() + QStringLiteral("/tmp"));
    EXPECT_EQ(session().ReportDir, dir_.path() + QStringLiteral("/ReportFr3"));
    EXPECT_EQ(session().settingsPath, ini());
    EXPECT_EQ(session().DbKind, QStringLiteral("ACCESS"));
    EXPECT_FALSE(QFileInfo::exists(session().TmpDir)) << "no folder is created at start";
}

TEST_F(StartupTest, FailedConnectionShowsTheWarningAndTheDialogThenEndsWithAFailure)
{
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> settings;
    };
    // Every row must end in the same way: one warning, one settings dialog, no main window and a
    // failure code.
    const Case cases[] = {
        {"no settings file", [](StartupTest&) {}},
        {"no DataType: server kind without a server",
         [](StartupTest& t) { t.set("DbName", QStringLiteral("kaixun.db")); }},
        {"lower-case access is the server kind",
         [](StartupTest& t) {
             // The database itself is valid here, so the spelling of DataType is the only thing
             // left that can make the start fail.
             t.makeEmbeddedDatabase(QStringLiteral("kaixun.db"));
             t.set("DataType", QStringLiteral("access"));
             t.set("DbName", QStringLiteral("kaixun.db"));
         }},
        {"unreachable server",
         [](StartupTest& t) {
             t.set("DataType", QStringLiteral("SQL"));
             t.set("Server", QStringLiteral("127.0.0.1"));
             // Port 1 on the loopback address normally has no listener, so the attempt is refused
             // at once instead of running into a timeout.
             t.set("port", QStringLiteral("1"));
             t.set("DbName", QStringLiteral("kaixun"));
             // The INI holds the user name enciphered, so a plain name written here would not be
             // read back as "sa".
             t.set("userName", CryptText(QStringLiteral("sa"), Encipher));
         }},
        {"missing embedded file",
         [](StartupTest& t) {
             t.set("DataType", QStringLiteral("ACCESS"));
             t.set("DbName", QStringLiteral("absent.db"));
         }},
        {"a folder as the embedded file",
         [](StartupTest& t) {
             QFileInfo(t.ini()).dir().mkpath(QStringLiteral("folder.db"));
             t.set("DataType", QStringLiteral("ACCESS"));
             t.set("DbName", QStringLiteral("folder.db"));
         }},
        {"a device as the embedded file",
         [](StartupTest& t) {
             t.set("DataType", QStringLiteral("ACCESS"));
             // This absolute path exists and can be read without end, so a check for existence
             // alone would not turn it down.
             t.set("DbName", QStringLiteral("/dev/zero"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // IniWriteString sets one key at a time, so keys of the previous row would survive in the
        // file. The first row also depends on there being no file.
        QFile::remove(ini());
        dialogs_->clear();
        configShown_ = mainShown_ = 0;
        c.settings(*this);

        EXPECT_EQ(app::runStartup(exe()), EXIT_FAILURE); // a launcher sees the failed start
        // This is an ASSERT because last() below needs an entry. A failure here ends the whole
        // test, not just this row.
        ASSERT_EQ(dialogs_->shown().size(), 1u);
        EXPECT_EQ(dialogs_->last().caption, QStringLiteral("警告对话框"));
        EXPECT_EQ(dialogs_->last().text, QStringLiteral("与数据库服务器连接未成功,请重新配置"));
        EXPECT_EQ(configShown_, 1);
        EXPECT_EQ(mainShown_, 0);
        EXPECT_FALSE(db::mainConnection().isOpen());
        // Opening a missing embedded file must not create it, or the next start would find an
        // empty database.
        EXPECT_FALSE(QFileInfo::exists(dir_.file(QStringLiteral("absent.db"))));
    }
}

// A file that opens but holds no shop tables (a new empty file, another
// program's database) is named as such, instead of the login meeting a
// missing table.
TEST_F(StartupTest, DatabaseWithoutTheShopTablesIsNamedThenTheDialogShown)
{
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> makeFile;
        std::function<void()> inDialog; // what the user does in the settings dialog
    };
    const auto otherProgramsDatabase = [this](StartupTest&) {
        db::ConnectionParams p;
        p.kind = db::Kind::Embedded;
        p.file = dir_.file(QStringLiteral("other.db"));
        p.createIfMissing = true;
        // One table that is not the shop's makes a file that opens normally, so only a check of
        // its tables can tell it apart.
        db::openConnection(p)->execute(QStringLiteral("CREATE TABLE notes (id INTEGER)"));
    };
    const auto emptyFile = [this](StartupTest&) {
        QFile f(dir_.file(QStringLiteral("other.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const auto reopenSame = [this] {
        db::ConnectionParams p;
        p.kind = db::Kind::Embedded;
        p.file = dir_.file(QStringLiteral("other.db"));
        // This opens the shared main connection, as the dialog would, so the start has to check
        // the tables again after the dialog closes.
        db::mainConnection().open(p); // "测试" succeeds on the same wrong file
    };
    const Case cases[] = {
        {"another program's database", otherProgramsDatabase, [] {}},
        {"an empty file", emptyFile, [] {}},
        {"the dialog keeps the wrong file", otherProgramsDatabase, reopenSame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row begins without the file, since CREATE TABLE would fail on one that already has
        // the table. The INI can stay because both of its keys are overwritten.
        QFile::remove(dir_.file(QStringLiteral("other.db")));
        dialogs_->clear();
        configShown_ = mainShown_ = 0;
        c.makeFile(*this);
        set("DataType", QStringLiteral("ACCESS"));
        set("DbName", QStringLiteral("other.db"));
        configAction_ = c.inDialog;

        EXPECT_EQ(app::runStartup(exe()), EXIT_FAILURE);
        // Only a lower bound is set, because a wrong file kept in the dialog may bring the warning
        // up a second time.
        ASSERT_GE(dialogs_->shown().size(), 1u);
        for (const auto& shown : dialogs_->shown()) {
            EXPECT_EQ(shown.caption, QStringLiteral("警告对话框"));
            EXPECT_EQ(shown.text, TDataModule1::NotShopDatabaseMessage);
        }
        // The loop compares with the program's own constant, so this line checks the wording
        // independently.
        EXPECT_TRUE(dialogs_->last().text.contains(QStringLiteral("kaixun-dbinit")));
        EXPECT_EQ(configShown_, 1);
        EXPECT_EQ(mainShown_, 0);
        // In the third row the dialog left a connection open, and the failed start must still end
        // with it closed.
        EXPECT_FALSE(db::mainConnection().isOpen());
    }
    configAction_ = nullptr;
}

TEST_F(StartupTest, ConnectionMadeInTheDialogContinuesTheStart)
{
    makeEmbeddedDatabase(QStringLiteral("good.db"));
    set("DataType", QStringLiteral("ACCESS"));
    set("DbName", QStringLiteral("absent.db"));
    // The INI goes on naming absent.db, so reaching the main window shows that the start uses the
    // connection opened here and does not read the settings again.
    configAction_ = [this] {
        db::ConnectionParams p;
        p.kind = db::Kind::Embedded;
        p.file = dir_.file(QStringLiteral("good.db"));
        db::mainConnection().open(p); // what a successful "测试" leaves behind
    };
    EXPECT_EQ(app::runStartup(exe()), 0);
    EXPECT_EQ(configShown_, 1);
    EXPECT_EQ(mainShown_, 1);
}

TEST_F(StartupTest, ServerKindReachesTheMainWindow)
{
    test::FreshDatabase server(db::Kind::Server, test::FreshDatabase::Content::SchemaAndReservedRows);
    set("DataType", QStringLiteral("SQL"));
    set("Server", qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")));
    set("port", qEnvironmentVariable("PGPORT"));
    set("DbName", server.params().database);
    set("userName", CryptText(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), Encipher));
    // No program copy stored yet: the version check offers to upload this one.
    dialogs_->answer(false);
    EXPECT_EQ(app::runStartup(exe()), 0);
    EXPECT_EQ(configShown_, 0);
    EXPECT_EQ(mainShown_, 1);
    EXPECT_TRUE(session().DbKind == QLatin1String("SQL"));
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("本程序比服务器上程序新,是否上传到服务器?")});
}

// An older program whose user chose to upgrade ends without the main window.
TEST_F(StartupTest, ServerKindUpgradeEndsBeforeTheMainWindow)
{
    test::FreshDatabase server(db::Kind::Server, test::FreshDatabase::Content::SchemaAndReservedRows);
    // The stored row makes the server offer version 9.200, which must stay above the program's own
    // version for the upgrade question to appear.
    server.connection().execute(
        QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode, bIsPhoto, bLinkFileName) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("CRM_VERSION"), QStringLiteral("9.200"), QStringLiteral("0"), QStringLiteral("Kaixun")});
    set("DataType", QStringLiteral("SQL"));
    set("Server", qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")));
    set("port", qEnvironmentVariable("PGPORT"));
    set("DbName", server.params().database);
    set("userName", CryptText(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), Encipher));
    dialogs_->answer(true);
    // Ending for an upgrade is the user's choice, so the result is 0 and not EXIT_FAILURE.
    EXPECT_EQ(app::runStartup(exe()), 0);
    EXPECT_EQ(mainShown_, 0);
    // The temporary folder holds no updater, so accepting the upgrade leads to the second message.
    // AppDir is read after the run because runStartup sets it.
    EXPECT_EQ(dialogs_->texts(),
              (QStringList{QStringLiteral("服务器上有新版本,需要升级吗?"),
                           QStringLiteral("没有找到升级程序%1update,请检查升级程序是否存在!").arg(session().AppDir)}));
}

} // namespace
