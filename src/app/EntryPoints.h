#pragma once

// Entry points that start-up calls into subsystems built around it: the
// login, the music window, the platform settings and the version check.
// Each does only what is built so far; the subsystem behind it fills it.

class QWidget;

namespace kx::app {

// Shows the login window. The outcome is the connection state: open means
// logged in, closed means the program must end.
void ShowLoginDialog();

// Creates the background-music window (hidden), once: it belongs to the
// main window when there is one and goes with it.
void CreateMusicWindow();
// The background-music window; null before CreateMusicWindow.
QWidget* MusicWindow();

// Loads the platform credentials and session files.
void LoadTaobaoSettings();

// Server kind only: compares the program's version with the stored one.
enum class VersionCheckOutcome { ShowMainWindow, EndProgram };
VersionCheckOutcome RunVersionCheck();

} // namespace kx::app
