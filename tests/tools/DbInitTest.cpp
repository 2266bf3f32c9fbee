// kaixun-dbinit: arguments, creation on both kinds, refusal of an existing schema.

#include "DbInitCommand.h"

#include "data/Crypt.h"
#include "data/DatabaseSetup.h"
#include "data/IniFile.h"
#include "support/DbTest.h"

using namespace kx;
using namespace kx::db;

namespace {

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
    };
    for (const Case& c : cases) {
        QString error;
        const auto options = tools::parseDbInitArguments(c.args, &error);
        EXPECT_EQ(options.has_value(), c.ok) << c.args.join(' ').toStdString();
        EXPECT_EQ(error.isEmpty(), c.ok) << c.args.join(' ').toStdString();
    }
    QString error;
    const auto server = tools::parseDbInitArguments(
        {"--server", "h", "--port", "5433", "--user", "u", "--database", "d"}, &error);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->params.kind, Kind::Server);
    EXPECT_EQ(server->params.port, 5433);
}

TEST(DbInitSettings, InitialAdminPasswordComesFromTheSettingsFile)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("Kaixun.INI"));
    EXPECT_EQ(db::initialAdminPassword(ini), QStringLiteral("admin"));
    ASSERT_TRUE(IniWriteString(ini, QStringLiteral("Security"), QStringLiteral("InitialAdminPassword"), QStringLiteral("s3cret")));
    EXPECT_EQ(db::initialAdminPassword(ini), QStringLiteral("s3cret"));
}

class DbInitTest : public ::testing::TestWithParam<Kind> {
protected:
    // Options that point at a fresh, empty database of the kind.
    tools::DbInitOptions optionsFor(const ConnectionParams& target)
    {
        tools::DbInitOptions o;
        o.params = target;
        o.params.createIfMissing = target.kind == Kind::Embedded;
        o.settingsFile = dir_.file(QStringLiteral("Kaixun.INI"));
        IniWriteString(o.settingsFile, QStringLiteral("Security"), QStringLiteral("InitialAdminPassword"), QStringLiteral("首次"));
        return o;
    }
    ConnectionParams target()
    {
        if (GetParam() == Kind::Embedded) {
            ConnectionParams p;
            p.kind = Kind::Embedded;
            p.file = dir_.file(QStringLiteral("new.db"));
            p.password = QStringLiteral("key");
            return p;
        }
        server_ = std::make_unique<test::FreshDatabase>(Kind::Server, test::FreshDatabase::Content::Empty);
        ConnectionParams p = server_->params();
        p.database += QStringLiteral("_made"); // the tool creates it
        return p;
    }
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
    open.createIfMissing = false;
    auto c = openConnection(open);
    EXPECT_EQ(existingSchemaTables(*c).size(), 17);
    ResultSet admin = c->query(QStringLiteral("SELECT lanPassword FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("admin")});
    ASSERT_EQ(admin.rowCount(), 1);
    EXPECT_EQ(CryptText(admin[QStringLiteral("lanPassword")].toString(), Decipher), QStringLiteral("首次"));
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = '00000000'"))), 1);
    EXPECT_EQ(value::toInt64(c->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkFileName = ?"), {QStringLiteral("空.fr3")})), 1);
    c->execute(QStringLiteral("INSERT INTO CustomerFile (cusID) VALUES ('keep')"));
    c->close();

    EXPECT_EQ(tools::runDbInit(options, &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("already"))) << message.toStdString();
    auto again = openConnection(open);
    EXPECT_EQ(value::toInt64(again->scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile"))), 1);
    EXPECT_EQ(value::toInt64(again->scalar(QStringLiteral("SELECT COUNT(*) FROM Land"))), 1);
}

TEST_P(DbInitTest, RefusesADatabaseThatHoldsSomeOfTheTables)
{
    made_ = target();
    {
        ConnectionParams create = made_;
        create.createIfMissing = true;
        if (create.kind == Kind::Server)
            ensureServerDatabase(create);
        auto c = openConnection(create);
        c->execute(QStringLiteral("CREATE TABLE StaffFile (x integer)"));
    }
    QString message;
    EXPECT_EQ(tools::runDbInit(optionsFor(made_), &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("StaffFile"))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DbInitTest, ::testing::Values(Kind::Embedded, Kind::Server), test::kindTestName);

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

} // namespace
