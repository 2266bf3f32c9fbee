#include "app/EntryPoints.h"

namespace kx::app {

void ShowLoginDialog()
{
    // Until the login window exists every start is treated as logged in.
}

void CreateMusicWindow() {}

void LoadTaobaoSettings() {}

VersionCheckOutcome RunVersionCheck()
{
    return VersionCheckOutcome::ShowMainWindow;
}

} // namespace kx::app
