/*
 * Connects program-level tests to a fresh database, through a settings file or the main
 * connection, and keeps their changes to the global session from reaching the next test.
 */
#include "support/ProgramDatabase.h"

#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/IniFile.h"
#include "db/RowEditor.h"

namespace kx::test {

void writeDatabaseSettings(const QString& settingsFile, const FreshDatabase& database)
{
    const db::ConnectionParams& p = database.params();
    auto set = [&](const char* key, const QString& v) {
        IniWriteString(settingsFile, QStringLiteral("Database"), QString::fromLatin1(key), v);
    };
    if (database.kind() == db::Kind::Embedded) {
        set("DataType", QStringLiteral("ACCESS"));
        set("DbName", p.file);
        return;
    }
    // The server the test environment names (the private test cluster).
    set("DataType", QStringLiteral("SQL"));
    set("Server", qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")));
    set("port", qEnvironmentVariable("PGPORT"));
    set("DbName", p.database);
    set("userName", CryptText(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), Encipher));
}

qint64 addLandAccount(db::Connection& connection, const QString& code, int timeLock)
{
    db::RowEditor land(connection, QStringLiteral("Land"));
    land.append();
    land.setValue(QStringLiteral("lanBarbarismCode"), code);
    land.setValue(QStringLiteral("lanTimeLock"), timeLock);
    return land.post().toLongLong();
}

void ProgramDbTest::SetUp()
{
    // Saved before the base call, because TearDown() runs and puts saved_ back even when creating
    // the database fails.
    saved_ = session();
    DbTest::SetUp();
    // AppDir carries its trailing slash, while settingsPath is a complete file name.
    session().AppDir = programDir_.path() + QLatin1Char('/');
    session().settingsPath = programDir_.file(QStringLiteral("Kaixun.INI"));
}

void ProgramDbTest::TearDown()
{
    // Closed first, since DbTest::TearDown() destroys the database this connection is open on.
    db::mainConnection().close();
    session() = saved_;
    DbTest::TearDown();
}

} // namespace kx::test
