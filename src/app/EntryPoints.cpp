#include "app/EntryPoints.h"

#include "data/AttachmentStore.h"
#include "data/ProgramVersion.h"
#include "data/Session.h"
#include "maintenance/MusicForm1.h"
#include "maintenance/VersionCheck.h"
#include "security/LandForm1.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>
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
    switch (maintenance::checkNewVersion()) {
    case -1:
        // The running file is only read: the copy goes into the database
        // and the program goes on from it. A failed upload is logged there.
        if (AskYesNo(QStringLiteral("本程序比服务器上程序新,是否上传到服务器?")))
            LoadFileToBlob(maintenance::VersionLinkName, programVersion(), maintenance::VersionPhotoFlag,
                           QCoreApplication::applicationFilePath(), false);
        return VersionCheckOutcome::ShowMainWindow;
    case 0:
        return VersionCheckOutcome::ShowMainWindow;
    default:
        break;
    }
    if (!AskYesNo(QStringLiteral("服务器上有新版本,需要升级吗?")))
        return VersionCheckOutcome::ShowMainWindow;
    // The user chose not to go on with the old version: it ends whether or
    // not the upgrade program could be started; the upgrade program waits
    // for it to end before it replaces the file.
    const QString upgrade = maintenance::upgradeProgramPath();
    if (!QFileInfo(upgrade).isFile() || !maintenance::startProgram(upgrade))
        ui::dialogs().titled(
            QStringLiteral("没有找到升级程序%1update,请检查升级程序是否存在!").arg(session().AppDir));
    return VersionCheckOutcome::EndProgram;
}

} // namespace kx::app
