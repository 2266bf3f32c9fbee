/*
 * Translates database settings between the settings file, the dialog's fields and connection
 * parameters, and opens connections with a check of embedded files. User name and password pass
 * through CryptText on the way in and out of the file. configConnectionParams turns fields into
 * parameters, which openCheckedConnection opens in a holder, running checkEmbeddedDatabase when
 * the kind is embedded.
 */
#include "data/ConfigLogic.h"

#include "data/Crypt.h"
#include "data/IniFile.h"

#include <QDir>
#include <QStringList>

namespace kx::db {
namespace {

const QString& databaseSection()
{
    static const QString name = QStringLiteral("Database");
    return name;
}

// An empty text gives 5432 and "5433" gives 5433, while "0", "70000" and "abc" raise
// ConnectionError.
int parsePort(const QString& text)
{
    if (text.isEmpty())
        return 5432;
    bool ok = false;
    const int port = text.toInt(&ok);
    // libpq would otherwise read 0 or a stray text as "use the default port"
    // and test a different server than the one typed.
    if (!ok || port < 1 || port > 65535)
        throw ConnectionError(QStringLiteral("数据库端口无效: %1").arg(text));
    return port;
}

} // namespace

ConfigFields readConfigFields(const QString& settingsPath)
{
    auto read = [&](const char* key) {
        return IniReadString(settingsPath, databaseSection(), QString::fromLatin1(key));
    };
    ConfigFields f;
    f.server = read("Server");
    f.port = read("port");
    f.dbName = read("DbName");
    f.userName = CryptText(read("userName"), Decipher);
    f.password = CryptText(read("password"), Decipher);
    f.embedded = kindFromDataType(read("DataType")) == Kind::Embedded;
    return f;
}

bool writeConfigFields(const QString& settingsPath, const ConfigFields& fields)
{
    const QString& section = databaseSection();
    auto write = [&](const char* key, const QString& value) {
        return IniWriteString(settingsPath, section, QString::fromLatin1(key), value);
    };
    bool ok = write("Server", fields.server);
    // The write stands before "&& ok" so that it runs even after an earlier one failed; the other
    // way round, short-circuiting would skip the remaining values.
    ok = write("port", fields.port) && ok;
    ok = write("DbName", fields.dbName) && ok;
    ok = write("userName", CryptText(fields.userName, Encipher)) && ok;
    ok = write("Password", CryptText(fields.password, Encipher)) && ok;
    ok = write("DataType", fields.embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL")) && ok;
    return ok;
}

ConnectionParams configConnectionParams(const ConfigFields& fields, const QString& appDir)
{
    const QString dbName = fields.dbName.trimmed();
    ConnectionParams p;
    p.password = fields.password.trimmed();
    // With appDir "/opt/app/", the name "shop.db" gives "/opt/app/shop.db", while "/data/shop.db"
    // is taken as it stands.
    if (fields.embedded) {
        p.kind = Kind::Embedded;
        // An empty name would name the program folder itself.
        if (!dbName.isEmpty())
            p.file = QDir::isAbsolutePath(dbName) ? dbName : appDir + dbName;
        // A mistyped name has to fail instead of leaving a new, empty database behind.
        p.createIfMissing = false;
    } else {
        p.kind = Kind::Server;
        p.host = fields.server.trimmed();
        // The port is parsed only for a server, so a stray text in that box cannot stop an
        // embedded file from opening.
        p.port = parsePort(fields.port.trimmed());
        p.user = fields.userName.trimmed();
        p.database = dbName;
    }
    return p;
}

bool configComplete(const ConfigFields& fields)
{
    for (const QString* value : {&fields.server, &fields.port, &fields.dbName, &fields.userName, &fields.password}) {
        // A text of blanks only counts as missing.
        if (value->trimmed().isEmpty())
            return false;
    }
    return true;
}

void checkEmbeddedDatabase(Connection& connection)
{
    const QString failed = QStringLiteral("数据库文件检查未通过: %1");
    ResultSet result;
    try {
        // SQLite answers with a single row "ok", or with one row for each problem found.
        result = connection.query(QStringLiteral("PRAGMA quick_check"));
    } catch (const SqlError& e) {
        throw ConnectionError(failed.arg(e.message()));
    }
    QStringList findings;
    for (const QVariantList& row : result.rows())
        findings << value::toText(row.value(0));
    // The comparison demands exactly one row, so an empty answer fails too. The message carries at
    // most the first five findings.
    if (findings != QStringList{QStringLiteral("ok")})
        throw ConnectionError(failed.arg(findings.mid(0, 5).join(QLatin1Char('\n'))));
}

void openCheckedConnection(ConnectionHolder& holder, const ConnectionParams& params)
{
    holder.open(params);
    if (params.kind != Kind::Embedded)
        return;
    try {
        checkEmbeddedDatabase(holder.get());
    } catch (...) {
        // A failed opening already leaves the holder closed; this covers a file that opened but
        // did not pass the check.
        holder.close();
        throw;
    }
}

} // namespace kx::db
