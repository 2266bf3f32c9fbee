// kaixun-dbinit: arguments, creation on both kinds, refusal of an existing schema.

#include "DbInitCommand.h"

#include "data/Crypt.h"
#include "data/DatabaseSetup.h"
#include "data/IniFile.h"
#include "support/DbTest.h"

#include <QFile>
#include <QFileInfo>

#include <latch>
#include <thread>
#include <vector>

using namespace kx;
using namespace kx::db;

namespace {

// Beyond accepting or refusing, this fixes the contract of the error text: it is empty exactly
// when options are returned.
TEST(DbInitArguments, Cases)
{
    struct Case {
        QStringList args;
        bool ok;
    };
    const Case cases[] = {
        {{"--embedded", "k.db"}, true},
        {{"--embedded", "k.db", "--password", "p"}, true},
        {{"--server", "h", "--port", "5433", "--user", "u", "--password", "p", "--database", "d"}, true},
        {{"--server", "h", "--user", "u"}, false},                  // no database
        {{"--server", "h", "--database", "d"}, false},              // no user
        {{"--embedded", "k.db", "--server", "h"}, false},           // both kinds
        {{}, false},
        {{"--embedded"}, false},                                    // missing value
        {{"--server", "h", "--port", "x", "--user", "u", "--database", "d"}, false},
        {{"--embedded", "k.db", "--bogus"}, false},
        {{"--embedded", "k.db", "--reset-admin"}, true},
        {{"--reset-admin", "--yes", "--server", "h", "--user", "u", "--database", "d"}, true},
        {{"--embedded", "k.db", "--yes"}, false},                   // --yes alone resets nothing
        {{"--reset-admin"}, false},                                 // no database
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from a refused row cannot reach the next row.
        QString error;
        const auto options = tools::parseDbInitArguments(c.args, &error);
        EXPECT_EQ(options.has_value(), c.ok) << c.args.join(' ').toStdString();
        EXPECT_EQ(error.isEmpty(), c.ok) << c.args.join(' ').toStdString();
    }
    QString error;
    // No password is given, and that is accepted for a server. The port arrives as text and must
    // come out as a number, which is why "x" is refused in the table above.
    const auto server = tools::parseDbInitArguments(
        {"--server", "h", "--port", "5433", "--user", "u", "--database", "d"}, &error);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->params.kind, Kind::Server);
    EXPECT_EQ(server->params.port, 5433);
    EXPECT_FALSE(server->resetAdmin);

    // A reset never creates the embedded file; a value is never taken for a switch.
    const auto reset = tools::parseDbInitArguments({"--embedded", "k.db", "--reset-admin", "--password", "--yes"}, &error);
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->resetAdmin);
    EXPECT_FALSE(reset->assumeYes);
    EXPECT_EQ(reset->params.password, QStringLiteral("--yes"));
    EXPECT_FALSE(reset->params.createIfMissing);
    const auto create = tools::parseDbInitArguments({"--embedded", "k.db"}, &error);
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->params.createIfMissing);
}

// The first read happens before anything is written to the settings file and yields the fallback
// "admin". The second read must see the new value, so the password is read from the file on every
// call.
TEST(DbInitSettings, InitialAdminPasswordComesFromTheSettingsFile)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("Kaixun.INI"));
    EXPECT_EQ(db::initialAdminPassword(ini), QStringLiteral("admin"));
    ASSERT_TRUE(IniWriteString(ini, QStringLiteral("Security"), QStringLiteral("InitialAdminPassword"), QStringLiteral("s3cret")));
    EXPECT_EQ(db::initialAdminPassword(ini), QStringLiteral("s3cret"));
}

// Runs each TEST_P against an embedded file and a server database. A test stores the result of
// target() in made_, derives its options from it with optionsFor(), and leaves the removal of a
// server database to TearDown(). A test that does not fill made_ leaves that database behind.
class DbInitTest : public ::testing::TestWithParam<Kind> {
protected:
    // Options that point at a fresh, empty database of the kind.
    tools::DbInitOptions optionsFor(const ConnectionParams& target)
    {
        tools::DbInitOptions o;
        o.params = target;
        // Only the embedded file is created through this flag; for a server it stays false, and
        // the database is made by other means.
        o.params.createIfMissing = target.kind == Kind::Embedded;
        o.settingsFile = dir_.file(QStringLiteral("Kaixun.INI"));
        // Differs from the fallback "admin", so finding it in the database proves that the
        // settings file was read. Being non-ASCII, it also has to survive the file and the
        // encryption unchanged.
        IniWriteString(o.settingsFile, QStringLiteral("Security"), QStringLiteral("InitialAdminPassword"), QStringLiteral("首次"));
        return o;
    }
    // Names a database that does not exist yet; nothing is created under that name here. Call it
    // once per test, since on a server a second call replaces server_.
    ConnectionParams target()
    {
        if (GetParam() == Kind::Embedded) {
            ConnectionParams p;
            p.kind = Kind::Embedded;
            p.file = dir_.file(QStringLiteral("new.db"));
            p.password = QStringLiteral("key");
            return p;
        }
        // Supplies working connection data for the server. The test itself uses a different name,
        // formed by adding a suffix to this database's name, so that the tool has something to
        // create.
        server_ = std::make_unique<test::FreshDatabase>(Kind::Server, test::FreshDatabase::Content::Empty);
        ConnectionParams p = server_->params();
        p.database += QStringLiteral("_made"); // the tool creates it
        return p;
    }
    // Runs even after a fatal assertion in the test, so a half-finished run is cleaned up as well.
    // The embedded file needs nothing here because it lies in dir_.
    void TearDown() override
    {
        if (made_.kind == Kind::Server && !made_.database.isEmpty())
            test::dropServerDatabase(made_.database);
    }

    test::TempDir dir_;
    std::unique_ptr<test::FreshDatabase> server_;
    ConnectionParams made_;
};

TEST_P(DbInitTest, CreatesEverythingThenRefusesToRunAgain)
{
    made_ = target();
    const tools::DbInitOptions options = optionsFor(made_);
    QString message;
    ASSERT_EQ(tools::runDbInit(options, &message), 0) << message.toStdString();

    ConnectionParams open = made_;
    // With creation off, a successful open proves that the tool made the database and not this
    // call.
    open.createIfMissing = false;
    auto c = openConnection(open);
    // The number of tables in the whole schema. The test with two simultaneous runs expects the
    // same number, so a table added to the schema changes both places.
    EXPECT_EQ(existingSchemaTables(*c).size(), 17);
    ResultSet admin = c->query(QStringLiteral("SELECT lanPassword FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("admin")});
    ASSERT_EQ(admin.rowCount(), 1);
    // The password is stored enciphered, so it is deciphered before the comparison.
    EXPECT_EQ(CryptText(admin[QStringLiteral("lanPassword")].toString(), Decipher), QStringLiteral("首次"));
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = '00000000'"))), 1);
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkFileName = ?"), {QStringLiteral("空.fr3")})), 1);
    // A marker row. If the second run recreated or emptied the tables, the count after it would no
    // longer be 1.
    c->execute(QStringLiteral("INSERT INTO CustomerFile (cusID) VALUES ('keep')"));
    c->close();

    // The same options that succeeded before must now fail, with the customer row intact and no
    // second admin account.
    EXPECT_EQ(tools::runDbInit(options, &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("already"))) << message.toStdString();
    auto again = openConnection(open);
    EXPECT_EQ(value::toInt64(again->scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile"))), 1);
    EXPECT_EQ(value::toInt64(again->scalar(QStringLiteral("SELECT COUNT(*) FROM Land"))), 1);
}

// A single table with a schema name is enough for a refusal, even though its columns are nothing
// like the real ones. The message has to name the table that was found.
TEST_P(DbInitTest, RefusesADatabaseThatHoldsSomeOfTheTables)
{
    made_ = target();
    {
        ConnectionParams create = made_;
        create.createIfMissing = true;
        // The server database has to exist before a connection can be opened to it, while the
        // embedded file is created by the open itself. The enclosing block ends the connection
        // before the tool runs.
        if (create.kind == Kind::Server)
            ensureServerDatabase(create);
        auto c = openConnection(create);
        c->execute(QStringLiteral("CREATE TABLE StaffFile (x integer)"));
    }
    QString message;
    EXPECT_EQ(tools::runDbInit(optionsFor(made_), &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("StaffFile"))) << message.toStdString();
}

// A shop with one account that typed five wrong passwords: admin is
// disabled and its password is not what anyone remembers. The reset asks
// first; only a yes (or --yes) enables admin again with the initial admin
// password and restores the reserved staff record. Other accounts stay.
TEST_P(DbInitTest, ResetAdminEnablesTheAccountWithTheInitialPasswordAfterConfirmation)
{
    made_ = target();
    tools::DbInitOptions options = optionsFor(made_);
    QString message;
    ASSERT_EQ(tools::runDbInit(options, &message), 0) << message.toStdString();
    ConnectionParams open = made_;
    open.createIfMissing = false;
    {
        auto c = openConnection(open);
        // Stores a known password, not just any value, so that the refused reset can be shown to
        // have changed nothing. The reserved staff row is removed to see it restored, and row 0001
        // is added to see it left alone.
        c->execute(QStringLiteral("UPDATE Land SET lanVisitSetup = 0, lanPassword = ? WHERE lanBarbarismCode = ?"),
                   {CryptText(QStringLiteral("forgotten"), Encipher), QStringLiteral("admin")});
        c->execute(QStringLiteral("DELETE FROM StaffFile WHERE staID = '00000000'"));
        c->execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES ('0001')"));
    }
    // Opens a new connection for each look, so it sees what the reset has stored in the database
    // and not the state of an older connection.
    const auto admin = [&] {
        auto c = openConnection(open);
        ResultSet rs = c->query(QStringLiteral("SELECT lanPassword, lanVisitSetup FROM Land WHERE lanBarbarismCode = ?"),
                                {QStringLiteral("admin")});
        EXPECT_EQ(rs.rowCount(), 1);
        return std::pair(CryptText(rs[QStringLiteral("lanPassword")].toString(), Decipher),
                         rs[QStringLiteral("lanVisitSetup")].toInt());
    };

    options.resetAdmin = true;
    // optionsFor() turns creation on for an embedded file. A reset must not create one, and the
    // argument parser turns it off for --reset-admin in the same way.
    options.params.createIfMissing = false;
    QStringList asked;
    struct Case {
        const char* name;
        bool answer;
        bool assumeYes;
        int rc;
        bool asks;
    };
    // The rows share one database, so their order matters. The refusal must come first, while the
    // password is still "forgotten" and the account disabled. The --yes row then starts from an
    // account that is already reset, and shows that a repeat succeeds without a question.
    const Case cases[] = {
        {"answered no", false, false, 1, true},
        {"answered yes", true, false, 0, true},
        {"--yes", false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        options.assumeYes = c.assumeYes;
        // The callback records the question and returns the row's answer, so the length of the
        // list afterwards tells whether the tool asked at all.
        EXPECT_EQ(tools::runAdminReset(options, [&](const QString& q) { asked << q; return c.answer; }, &message), c.rc)
            << message.toStdString();
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            // value(0) gives an empty string when nothing was asked, so a missing question fails
            // the check without an out-of-range access.
            EXPECT_TRUE(asked.value(0).startsWith(QStringLiteral("Reset the admin account of")))
                << asked.value(0).toStdString();
        }
        // A return code of 0 must go with the initial password and access 1; any other code must
        // leave both columns as the setup wrote them.
        EXPECT_EQ(admin(), c.rc == 0 ? std::pair(QStringLiteral("首次"), 1) : std::pair(QStringLiteral("forgotten"), 0));
    }
    auto c = openConnection(open);
    // Two resets have succeeded by now, so a count of 1 also shows that the second did not add the
    // reserved row again.
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = '00000000'"))), 1);
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = '0001'"))), 1);
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Land"))), 1);
}

// The reset changes an existing installation and must not turn a foreign or blank database into
// one. The server case is a database without tables, the embedded case a file that holds an
// unrelated table.
TEST_P(DbInitTest, ResetAdminRefusesADatabaseWithoutKaixunTables)
{
    made_ = target();
    ConnectionParams create = made_;
    if (create.kind == Kind::Server) {
        ensureServerDatabase(create);
    } else {
        create.createIfMissing = true;
        // SQLite writes a new file only when there is something to store, so the table makes sure
        // that the file exists and has content. The temporary connection ends with the statement,
        // before the reset opens the file.
        openConnection(create)->execute(QStringLiteral("CREATE TABLE other (x integer)"));
    }
    tools::DbInitOptions options = optionsFor(made_);
    options.resetAdmin = true;
    options.assumeYes = true;
    options.params.createIfMissing = false;
    QString message;
    // With assumeYes set no question is due, so an empty callback is enough.
    EXPECT_EQ(tools::runAdminReset(options, {}, &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("not a Kaixun database"))) << message.toStdString();
    auto c = openConnection(made_);
    EXPECT_TRUE(existingSchemaTables(*c).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DbInitTest, ::testing::Values(Kind::Embedded, Kind::Server), test::kindTestName);

// The second run differs from the first in the password alone. Cleaning up after a failed run must
// not delete a file that was there before it, since that would destroy a shop's data over a
// mistyped key.
TEST(DbInitEmbedded, WrongKeyForAnExistingFileIsAnError)
{
    test::TempDir dir;
    tools::DbInitOptions o;
    o.params.kind = Kind::Embedded;
    o.params.file = dir.file(QStringLiteral("k.db"));
    o.params.password = QStringLiteral("right");
    o.params.createIfMissing = true;
    o.settingsFile = dir.file(QStringLiteral("none.ini"));
    QString message;
    ASSERT_EQ(tools::runDbInit(o, &message), 0) << message.toStdString();
    o.params.password = QStringLiteral("wrong");
    EXPECT_EQ(tools::runDbInit(o, &message), 1);
    EXPECT_TRUE(QFile::exists(o.params.file)); // an existing file is never removed
}

// Where the embedded file cannot be this run's: it names a folder that
// does not exist, or a file is already there, empty as another run leaves
// it before it writes. Nothing is created, written or removed.
TEST(DbInitEmbedded, RefusesAPathItCannotCreateAndAnEmptyFileThatIsNotItsOwn)
{
    test::TempDir dir;
    const QString empty = dir.file(QStringLiteral("empty.db"));
    // Opening for writing and closing again leaves a file of zero bytes.
    QFile touch(empty);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    struct Case {
        QString file;
        const char* said;
        bool exists; // afterwards
    };
    // The two refusals need different messages, because one path cannot be created and the other
    // is already taken.
    for (const Case& c : {Case{dir.file(QStringLiteral("no/such/folder/k.db")), "Cannot create", false},
                          Case{empty, "exists but is empty", true}}) {
        SCOPED_TRACE(c.file.toStdString());
        tools::DbInitOptions o;
        o.params.kind = Kind::Embedded;
        o.params.file = c.file;
        o.params.createIfMissing = true;
        o.settingsFile = dir.file(QStringLiteral("none.ini"));
        QString message;
        EXPECT_EQ(tools::runDbInit(o, &message), 1);
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.said))) << message.toStdString();
        EXPECT_EQ(QFileInfo::exists(c.file), c.exists);
        // Qt reports size 0 for a missing file too, so this one check serves both rows; for the
        // existing file it shows that nothing was written.
        EXPECT_EQ(QFileInfo(c.file).size(), 0);
    }
}

// Two runs on one new path at the same moment, again and again: exactly one
// creates the database, and the other never removes it.
TEST(DbInitEmbedded, TwoRunsAtOnceOnANewPathLeaveOneValidDatabase)
{
    test::TempDir dir;
    // How far the two runs overlap differs from round to round, so one round would prove little.
    // Each round uses its own file name and so starts from a path that does not exist.
    constexpr int Rounds = 40;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        tools::DbInitOptions o;
        o.params.kind = Kind::Embedded;
        o.params.file = dir.file(QStringLiteral("k%1.db").arg(round));
        o.params.createIfMissing = true;
        o.settingsFile = dir.file(QStringLiteral("none.ini"));

        // Holds each thread until both have arrived, so that neither finishes before the other
        // starts. The count must equal the number of threads, or they would wait forever.
        std::latch start(2);
        int rc[2] = {-1, -1};
        QString messages[2];
        std::vector<std::thread> runs;
        for (int r = 0; r < 2; ++r) {
            // r is captured by value because the loop goes on changing it. Each thread writes only
            // its own slot of rc and messages, and both merely read the shared options.
            runs.emplace_back([&, r] {
                start.arrive_and_wait();
                rc[r] = tools::runDbInit(o, &messages[r]);
            });
        }
        // Both threads must have ended before their results are read and before the locals they
        // refer to go out of scope.
        for (std::thread& t : runs)
            t.join();

        // Two successes would mean that both runs believed they had created the database, and none
        // that they had blocked each other.
        ASSERT_EQ((rc[0] == 0) + (rc[1] == 0), 1) << messages[0].toStdString() << " / " << messages[1].toStdString();
        const QString& refusal = messages[rc[0] == 0 ? 1 : 0];
        // Which refusal appears depends on when the loser looked: before the winner had written
        // anything the file is empty, afterwards it already holds tables.
        EXPECT_TRUE(refusal.contains(QStringLiteral("already holds Kaixun tables")) || refusal.contains(QStringLiteral("empty")))
            << refusal.toStdString();
        ASSERT_TRUE(QFileInfo::exists(o.params.file));
        ConnectionParams open = o.params;
        open.createIfMissing = false;
        // Reopening without creation shows that the loser neither removed nor damaged the file.
        // The single Land row shows that it added no second account.
        auto c = openConnection(open);
        EXPECT_EQ(existingSchemaTables(*c).size(), 17);
        EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Land"))), 1);
    }
}

// The reset works on an existing file only: a missing one is refused
// before anything is opened, and no file is left behind.
TEST(DbInitEmbedded, ResetAdminRefusesAMissingFileAndCreatesNone)
{
    test::TempDir dir;
    QString error;
    auto options = tools::parseDbInitArguments({"--embedded", dir.file(QStringLiteral("k.db")), "--reset-admin", "--yes"}, &error);
    ASSERT_TRUE(options) << error.toStdString();
    // This file does not exist either, so the test depends on no settings outside its own folder.
    options->settingsFile = dir.file(QStringLiteral("none.ini"));
    QString message;
    EXPECT_EQ(tools::runAdminReset(*options, {}, &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("no database file"))) << message.toStdString();
    // An open with creation allowed would have left a new file here, even if the reset had failed
    // afterwards.
    EXPECT_FALSE(QFileInfo::exists(options->params.file));
}

} // namespace

namespace {

class MissingIndexesTest : public kx::test::DbTest {
protected:
    // The embedded database keeps an index name as written, while PostgreSQL folds an unquoted
    // name to lower case. ix_CustomerFile_cusName is therefore looked up there as
    // ix_customerfile_cusname; without the folding the server would report it as missing.
    bool hasIndex(const QString& name)
    {
        const QString sql = kind() == Kind::Embedded
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?");
        return value::toInt64(conn().scalar(sql, {kind() == Kind::Embedded ? name : name.toLower()})) == 1;
    }
};

// A database made before an index joined the schema gets it on a start;
// one that has them all is left as it is. Column indexes and the choosers'
// indexes on an expression alike.
TEST_P(MissingIndexesTest, AnIndexAnOlderDatabaseLacksIsAdded)
{
    const QStringList indexes = {QStringLiteral("ix_CustomerFile_cusName"),
                                 QStringLiteral("ix_CustomerFile_cusNameAbbreviation_prefix"),
                                 QStringLiteral("ix_SupplierFile_supNameAbbreviation_prefix")};
    for (const QString& index : indexes) {
        conn().execute(QStringLiteral("DROP INDEX ") + index);
        // Confirms that the index is really gone; otherwise the check after addMissingIndexes()
        // would pass without it having done anything.
        ASSERT_FALSE(hasIndex(index)) << index.toStdString();
    }
    addMissingIndexes(conn());
    for (const QString& index : indexes)
        EXPECT_TRUE(hasIndex(index)) << index.toStdString();
    // Now nothing is missing, and the call must cope with indexes that already exist, as it will
    // on every ordinary start.
    EXPECT_NO_THROW(addMissingIndexes(conn()));
    // No transaction may stay open, since later work on the same connection would otherwise run
    // inside it.
    EXPECT_EQ(conn().transactionDepth(), 0);
}

KX_INSTANTIATE_BOTH_KINDS(MissingIndexesTest);

} // namespace
