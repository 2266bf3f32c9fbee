#pragma once

#include <QStringList>

#include <optional>

namespace kx::app {

// The command line's headless commands, run without a display:
//   Kaixun --refresh [--staff] [--orders] [--purchases] [--levels N]
//   Kaixun --backup|--restore FILE [--password P]   (BackupCommand.h)
//   Kaixun --version
//   Kaixun --help
// Whether `arguments` (the program name first) asks for one.
bool isHeadlessCommand(const QStringList& arguments);

// Runs the command on the database the settings file beside
// `executablePath` names, writing progress and the result to standard
// output and errors to standard error. Returns the process exit code:
// 0 done, 1 database error, 2 wrong arguments or level count, 3 levels too
// few or a leader loop, 4 another refresh running.
int runHeadlessCommand(const QString& executablePath, const QStringList& arguments);

} // namespace kx::app
