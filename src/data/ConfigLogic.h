#pragma once

#include "data/ConnectionHolder.h"

#include <QString>

namespace kx::db {

// What the boxes of the access settings dialog hold, as typed.
struct ConfigFields {
    QString server;
    QString port;
    QString dbName;
    QString userName;
    QString password;
    bool embedded = false; // "ACCESS" checked
};

// Section "Database" of the settings file, with the stored user name and
// password deciphered. Only "DataType" exactly "ACCESS" selects the embedded kind.
ConfigFields readConfigFields(const QString& settingsPath);

// Writes the boxes back: the database name untrimmed, user name and
// password enciphered. False when the file could not be written.
bool writeConfigFields(const QString& settingsPath, const ConfigFields& fields);

// The connection that the boxes describe; the texts are trimmed. The
// embedded file is the database name inside `appDir` (ending in "/") unless
// the name is an absolute path, and is never created. An empty port means
// 5432. Raises ConnectionError when the port is not a port number.
ConnectionParams configConnectionParams(const ConfigFields& fields, const QString& appDir);

// "确定" needs every value of a server connection, whatever kind is checked.
bool configComplete(const ConfigFields& fields);

// An embedded file that did not come from the database tool (typed into the
// settings, restored from a backup) may be damaged in pages that opening
// does not read: runs PRAGMA quick_check and raises ConnectionError with
// its findings unless it answers "ok".
void checkEmbeddedDatabase(Connection& connection);

// Opens `params` as `holder`'s connection (closing the previous one); an
// embedded file must pass checkEmbeddedDatabase first. On any failure the
// holder is left closed and the error is raised.
void openCheckedConnection(ConnectionHolder& holder, const ConnectionParams& params);

} // namespace kx::db
