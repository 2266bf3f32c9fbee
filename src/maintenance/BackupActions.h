#pragma once

#include "maintenance/DatabaseBackup.h"

#include <QString>

#include <functional>

class QWidget;

namespace kx::maintenance {

// "数据备份" of the main menu (server kind): admin only, on a connection
// with the server's administrator role; asks for the options and the file,
// then backs the database up.
void RunBackupCommand(QWidget* parent);

// "数据恢复" of the main menu (server kind): the same refusals, the options
// with the admin login password, the file and a confirmation; then restores
// the database and starts the program again, whether or not the restore
// succeeded (this instance ends).
void RunRestoreCommand(QWidget* parent);

// Backs the program's database up to `path` with the session's backup
// password, with a progress window, and says how it went. A success is
// remembered for the session (initialisation asks for it).
bool BackupDatabaseTo(const QString& path);

// What the backup commands reach outside the program; tests replace it.
struct BackupServices {
    using Routine = std::function<void(const db::ConnectionParams& server, const QString& file,
                                       const QString& password, const BackupProgress& progress)>;
    Routine backup = BackupServerDatabase;
    Routine restore = RestoreServerDatabase;
    std::function<bool(db::Connection&)> isAdministrator = IsServerAdministrator;
};
BackupServices& backupServices();

// Runs `work` on a worker thread while a progress window shows its steps and
// the window thread goes on answering; rethrows what the work raised. The
// work must not touch widgets or the program's connection.
void RunWithProgress(const QString& caption, const QString& text,
                     const std::function<void(const BackupProgress& progress)>& work);

} // namespace kx::maintenance
