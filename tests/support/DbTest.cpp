/*
 * Gives each test a database of its own and removes it afterwards. SetUp() builds a FreshDatabase
 * of the kind under test, which connects and adds the content asked for, and TearDown() destroys
 * it. An embedded database goes with its temporary folder, while a server database must be dropped
 * by name.
 */
#include "support/DbTest.h"

#include "data/DatabaseSetup.h"

#include <QCoreApplication>

#include <atomic>

namespace kx::test {
namespace {

// The process id separates test programs running at once, and the counter separates databases
// within one: kxtest_4711_1, then kxtest_4711_2.
QString uniqueDatabaseName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kxtest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

db::ConnectionParams serverParams(const QString& database)
{
    db::ConnectionParams p;
    p.kind = db::Kind::Server;
    p.database = database;
    p.fromEnvironment = true; // host, port and user come from PGHOST, PGPORT, PGUSER
    return p;
}

} // namespace

FreshDatabase::FreshDatabase(db::Kind kind, Content content, const QString& password)
{
    if (kind == db::Kind::Embedded) {
        params_.kind = db::Kind::Embedded;
        params_.file = dir_.file(QStringLiteral("test.db"));
        params_.password = password;
        params_.createIfMissing = true;
        connection_ = db::openConnection(params_);
        // Only the first opening may create the file; connections made later from params() must
        // find it.
        params_.createIfMissing = false;
    } else {
        params_ = serverParams(uniqueDatabaseName());
        params_.password = password;
        db::ensureServerDatabase(params_);
        connection_ = db::openConnection(params_);
    }
    if (content == Content::Schema)
        db::createSchema(*connection_);
    else if (content == Content::SchemaAndReservedRows)
        db::initializeDatabase(*connection_, QString::fromLatin1(testAdminPassword()));
}

FreshDatabase::~FreshDatabase()
{
    if (connection_)
        connection_->close();
    if (params_.kind == db::Kind::Server)
        dropServerDatabase(params_.database);
}

void DbTest::SetUp()
{
    try {
        db_ = std::make_unique<FreshDatabase>(GetParam(), content());
    } catch (const db::DbError& e) {
        FAIL() << "cannot create a fresh " << db::kindName(GetParam()).toStdString()
               << " database: " << e.what()
               << (GetParam() == db::Kind::Server ? " (is the test PostgreSQL cluster running? use scripts/test.sh)" : "");
    }
}

void DbTest::TearDown()
{
    db_.reset();
}

void dropServerDatabase(const QString& database)
{
    try {
        auto server = db::openConnection(serverParams(QStringLiteral("postgres")));
        // PostgreSQL cannot drop the database a session is connected to, hence the connection to
        // "postgres". FORCE ends sessions still open on the target, which would otherwise block
        // the drop.
        server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                            .arg(server->dialect().quoteIdentifier(database)));
    } catch (const db::DbError&) {
    }
}

std::string kindTestName(const ::testing::TestParamInfo<db::Kind>& info)
{
    return info.param == db::Kind::Embedded ? "Embedded" : "Server";
}

} // namespace kx::test
