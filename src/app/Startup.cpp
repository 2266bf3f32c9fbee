#include "app/Startup.h"

#include "app/EntryPoints.h"
#include "app/Form1.h"
#include "data/CommonRoutines.h"
#include "data/DataModule1.h"
#include "data/Session.h"
#include "maintenance/TimedBackup.h"
#include "security/LoginLogic.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"

#include <cstdlib>
#include <memory>

namespace kx::app {

int runStartup(const QString& executablePath)
{
    try {
        ApplyDateFormats(DateFormatVariant::A);
    } catch (const std::exception&) {
        ui::dialogs().error(QStringLiteral("错误!"),
                            QStringLiteral("您可能没有足够的权限修改计算机的日期时间格式(yyyy-mm-dd hh:mm:ss),但程序仍然可以运行!"));
    }

    computeFolders(executablePath);

    // The data module lives until the process ends.
    static std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TForm1> mainWindow;
    try {
        dataModule = std::make_unique<TDataModule1>();
        DataModule1 = dataModule.get();
        mainWindow = std::make_unique<TForm1>();
        CreateMusicWindow();
        LoadTaobaoSettings();
    } catch (const std::exception&) {
        db::mainConnection().close();
        if (DataModule1)
            DataModule1->ShowConfigDialog();
    }

    // No connection even after the settings dialog: the start failed, and
    // scripts and desktop launchers must see it in the exit code. The user
    // starts the program again once the settings are right.
    if (!db::mainConnection().isOpen())
        return EXIT_FAILURE;
    // A login the user gave up or that was refused ends the program normally.
    security::setTimedBackupCheck([] { maintenance::RunTimedBackupCheck(); });
    ShowLoginDialog();
    if (!db::mainConnection().isOpen())
        return 0;

    if (!session().isEmbedded() && RunVersionCheck() == VersionCheckOutcome::EndProgram)
        return 0;

    if (!mainWindow)
        mainWindow = std::make_unique<TForm1>();
    ui::openModal(*mainWindow);
    mainWindow.reset();
    db::mainConnection().close();
    return 0;
}

} // namespace kx::app
