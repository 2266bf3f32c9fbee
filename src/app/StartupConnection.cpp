/*
 * Turns the settings file's database section into connection parameters; DataType decides which
 * other keys are read.
 */
#include "app/StartupConnection.h"

#include "data/Crypt.h"
#include "data/IniFile.h"

#include <QDir>

namespace kx::app {

db::ConnectionParams readDatabaseSettings(const QString& iniPath, const QString& appDir)
{
    const QString section = QStringLiteral("Database");
    auto read = [&](const char* key) { return IniReadString(iniPath, section, QString::fromLatin1(key)); };

    db::ConnectionParams p;
    p.kind = db::kindFromDataType(read("DataType"));
    p.password = CryptText(read("password"), Decipher);
    const QString dbName = read("DbName");
    // With appDir "/opt/kx/", the name "a.db" gives "/opt/kx/a.db", while an absolute name is used
    // unchanged. Host, port and user are not set for this kind.
    if (p.kind == db::Kind::Embedded) {
        // The embedded database lives in the program folder.
        p.file = QDir::isAbsolutePath(dbName) ? dbName : appDir + dbName;
    } else {
        p.host = read("Server");
        // Text that is no number converts to 0 and so also ends up as 5432.
        p.port = read("port").trimmed().toInt(); // empty: 5432
        if (p.port <= 0)
            p.port = 5432;
        p.user = CryptText(read("userName"), Decipher);
        p.database = dbName;
    }
    return p;
}

} // namespace kx::app
