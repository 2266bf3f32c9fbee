#pragma once

#include <QString>
#include <QStringList>

namespace kx::app {

// The headless backup and restore, run without a display:
//   Kaixun --backup FILE [--password P]
//   Kaixun --restore FILE [--password P]
// on the database the settings file beside the program names. P is the
// backup password; KX_BACKUP_PASSWORD in the environment gives it instead
// of the command line. Whether `arguments` (the program name first) asks
// for one.
bool isBackupCommand(const QStringList& arguments);

// Runs it, writing progress to standard output and errors to standard
// error. Returns the process exit code: 0 done, 1 failed, 2 wrong arguments.
int runBackupCommand(const QString& executablePath, const QStringList& arguments);

// The lines of `Kaixun --help` that describe the two commands.
QString backupCommandUsage();

} // namespace kx::app
