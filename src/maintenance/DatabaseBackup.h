#pragma once

#include "db/Connection.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace kx::maintenance {

// A backup or restore that did not happen. The text says why in words the
// user understands (a wrong backup password, a damaged file, client and
// server versions that differ, what the database tool reported).
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// The backup password did not open the file: nothing was changed.
class WrongBackupPassword : public BackupError {
public:
    using BackupError::BackupError;
};

// Reports how far a backup or restore is, with a short text of the current
// step; called on the thread that runs the work (a window runs the work on
// a worker thread and posts the reports to itself).
using BackupProgress = std::function<void(const QString& step)>;

// Backups are written to a new file beside `file` and moved over it only
// when complete, so a failed backup leaves an existing file as it was. With
// a password (the backup password as typed; the key is derived from its
// enciphered form) the file is encrypted; without one it is the database
// tool's own format. Raises BackupError.

// Server kind: the database `server` names, through pg_dump -Fc. The server
// password reaches the tool through its environment, never its command line.
void BackupServerDatabase(const db::ConnectionParams& server, const QString& file, const QString& password,
                          const BackupProgress& progress = {});

// Server kind: restores into a fresh database on the server, then ends the
// other sessions of the current one and swaps the names; the replaced
// database is dropped. Any failure before the swap leaves the current
// database untouched and in use. The caller closes its own connections to
// the database first. Raises BackupError (WrongBackupPassword when the
// password does not open an encrypted file, or one is needed and missing).
void RestoreServerDatabase(const db::ConnectionParams& server, const QString& file, const QString& password,
                           const BackupProgress& progress = {});

// Embedded kind: a consistent copy of the database file (whose SQLCipher key
// is `key`), taken while other connections may read and write it.
void BackupEmbeddedDatabase(const QString& databaseFile, const QString& key, const QString& file,
                            const QString& password, const BackupProgress& progress = {});

// Embedded kind: checks the backup (it must open with `key` and pass the
// integrity check), then replaces the database file atomically. The caller
// closes its connection first; another holder of the file makes it fail.
void RestoreEmbeddedDatabase(const QString& databaseFile, const QString& key, const QString& file,
                             const QString& password, const BackupProgress& progress = {});

// Whether the connected role may back up and restore: the server's
// administrator (a superuser).
bool IsServerAdministrator(db::Connection& connection);

// The folder of pg_dump and pg_restore; empty (the default) looks for the
// server's major version under /usr/lib/postgresql, then on PATH. The
// environment value KX_PG_BIN_DIR sets it for a process.
void SetServerToolFolder(const QString& folder);

// The refusal when a tool's major version is not the server's.
QString ToolVersionMismatchText(const QString& tool, int toolMajor, int serverMajor);

} // namespace kx::maintenance
