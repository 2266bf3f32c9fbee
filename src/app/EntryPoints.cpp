#include "app/EntryPoints.h"

#include "data/AttachmentStore.h"
#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/ProgramVersion.h"
#include "data/Session.h"
#include "maintenance/BackupActions.h"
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

namespace {

// Zipping and storing the program takes a while (tens of megabytes): it runs
// on a worker with a connection of its own while a progress window shows.
// The running file is only read. A failed upload is logged and the program
// goes on.
void uploadRunningProgram()
{
    const db::ConnectionParams server = db::mainConnection().params();
    const QString program = QCoreApplication::applicationFilePath();
    try {
        maintenance::RunWithProgress(QStringLiteral("升级服务"), QStringLiteral("正在把本程序上传到服务器,请稍候..."),
                                     [&](const maintenance::BackupProgress&) {
                                         const std::unique_ptr<db::Connection> connection = db::openConnection(server);
                                         LoadFileToBlob(*connection, maintenance::VersionLinkName, programVersion(),
                                                        maintenance::VersionPhotoFlag, program, false);
                                     });
    } catch (const std::exception& e) {
        LogException(QStringLiteral("LoadFileToBlob"), e);
    }
}

} // namespace

VersionCheckOutcome RunVersionCheck()
{
    switch (maintenance::checkNewVersion()) {
    case -1:
        // The running file is only read: the copy goes into the database
        // and the program goes on from it. A failed upload is logged there.
        if (AskYesNo(QStringLiteral("本程序比服务器上程序新,是否上传到服务器?")))
            uploadRunningProgram();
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
    if (!QFileInfo(upgrade).isFile() || !StartProgram(upgrade))
        ui::dialogs().titled(
            QStringLiteral("没有找到升级程序%1update,请检查升级程序是否存在!").arg(session().AppDir));
    return VersionCheckOutcome::EndProgram;
}

} // namespace kx::app
