#include "app/EntryPoints.h"

#include "maintenance/MusicForm1.h"
#include "security/LandForm1.h"
#include "ui/MainWindow.h"

#include <QPointer>

namespace kx::app {

void ShowLoginDialog()
{
    security::ShowLoginDialog();
}

namespace {

QPointer<maintenance::TMusicForm1>& musicWindow()
{
    static QPointer<maintenance::TMusicForm1> window;
    return window;
}

} // namespace

void CreateMusicWindow()
{
    if (!musicWindow())
        musicWindow() = new maintenance::TMusicForm1(ui::mainWindow());
}

QWidget* MusicWindow()
{
    return musicWindow();
}

void LoadTaobaoSettings() {}

VersionCheckOutcome RunVersionCheck()
{
    return VersionCheckOutcome::ShowMainWindow;
}

} // namespace kx::app
