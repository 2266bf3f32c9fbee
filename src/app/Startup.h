#pragma once

#include <QString>

namespace kx::app {

// The start-up sequence: date formats, folders, data module (connect or
// settings dialog), main window, music window, platform settings, login,
// version check on the server kind, then the main window shown modally.
// Returns the process exit code: non-zero when no connection could be made,
// not even through the settings dialog. `executablePath` decides the program
// folder and the settings file name.
int runStartup(const QString& executablePath);

} // namespace kx::app
