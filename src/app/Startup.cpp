#include "app/Startup.h"

#include "app/EntryPoints.h"
#include "app/Form1.h"
#include "data/CommonRoutines.h"
#include "data/DataModule1.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"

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

    // A start that needed the settings dialog, or a failed login, ends here:
    // the user starts the program again.
    if (db::mainConnection().isOpen())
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
