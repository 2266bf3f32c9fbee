#include "app/EntryPoints.h"

#include "security/LandForm1.h"

namespace kx::app {

void ShowLoginDialog()
{
    security::ShowLoginDialog();
}

void CreateMusicWindow() {}

void LoadTaobaoSettings() {}

VersionCheckOutcome RunVersionCheck()
{
    return VersionCheckOutcome::ShowMainWindow;
}

} // namespace kx::app
