#pragma once

// Entry points that start-up calls into subsystems built around it: the
// login, the music window, the platform settings and the version check.
// Each does only what is built so far; the subsystem behind it fills it.

namespace kx::app {

// Shows the login window. The outcome is the connection state: open means
// logged in, closed means the program must end.
void ShowLoginDialog();

// Creates the background-music window (hidden).
void CreateMusicWindow();

// Loads the platform credentials and session files.
void LoadTaobaoSettings();

// Server kind only: compares the program's version with the stored one.
enum class VersionCheckOutcome { ShowMainWindow, EndProgram };
VersionCheckOutcome RunVersionCheck();

} // namespace kx::app
