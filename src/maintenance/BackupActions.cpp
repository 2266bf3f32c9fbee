/*
 * Runs the backup and restore commands: a check of the user's rights, an options window, a file
 * choice, then the work itself on a second thread behind a progress window. Both commands hand
 * their work to RunWithProgress, which brings an exception back to the calling thread, where it is
 * logged and shown. A backup does not close the main connection and records its success in the
 * session. A restore closes that connection first, so the program restarts afterwards whether the
 * restore worked or failed.
 */
#include "maintenance/BackupActions.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "maintenance/BackupForm1.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Modal.h"

#include <QFileInfo>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace kx::maintenance {

namespace {

const QString NoticeCaption = QStringLiteral("提示框");
const QString BackupFilter = QStringLiteral("备份文件 (*.bak)|*.bak|所有文件 (*)|*");

// The refusals both commands share: true when the user may go on.
bool mayBackUpOrRestore()
{
    if (!session().isAdmin()) {
        ui::dialogs().information(NoticeCaption, QStringLiteral("此功能仅向超级用户\"admin\"开放!"));
        return false;
    }
    bool administrator = false;
    // An error while asking leaves the flag false, so a failed check refuses the command just as a
    // negative answer does.
    try {
        administrator = backupServices().isAdministrator(db::mainConnection().get());
    } catch (const std::exception& e) {
        LogException(QStringLiteral("IsServerAdministrator"), e);
    }
    if (!administrator) {
        ui::dialogs().information(NoticeCaption, QStringLiteral("此功能仅对\"sa\"用户开放,点击\"确定\"以返回!"));
        return false;
    }
    return true;
}

// The tool's own words follow the program's message, so the user sees why.
QString withReason(const QString& message, const std::exception& e)
{
    const QString reason = QString::fromUtf8(e.what()).trimmed();
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

// The backup routines write their own failures to the error log; what
// else went wrong is logged here.
void logUnexpected(const QString& routine, const std::exception& e)
{
    // The pointer form of the cast yields null for other types instead of throwing, and it also
    // matches classes derived from BackupError.
    if (!dynamic_cast<const BackupError*>(&e))
        LogException(routine, e);
}

void restoreDatabaseFrom(const QString& path)
{
    // Local copies, taken before the close below. The worker reads them by reference, which holds
    // because RunWithProgress joins the thread before it returns.
    const db::ConnectionParams server = db::mainConnection().params();
    const QString password = session().backupPassword;
    // The restore ends every session of the database before it swaps the
    // restored one in, this program's own included.
    db::mainConnection().close();
    try {
        RunWithProgress(QStringLiteral("数据恢复"), QStringLiteral("正在恢复数据库,请稍候..."),
                        [&](const BackupProgress& progress) {
                            backupServices().restore(server, path, password, progress);
                        });
        ui::dialogs().information(QStringLiteral("提示"), QStringLiteral("数据库恢复成功,本应用程序将自动重启!"));
    } catch (const std::exception& e) {
        // A failure ends here as a message, so the caller still goes on to the restart.
        logUnexpected(QStringLiteral("数据恢复"), e);
        ui::dialogs().error(QStringLiteral("错误"),
                            withReason(QStringLiteral("数据库恢复出错,数据库没有得到更新,本应用程序将自动重启!"), e));
    }
}

void restartProgram()
{
    const QString program = session().AppDir + QStringLiteral("Kaixun");
    // The new process starts before this one closes its main window. If it cannot be started, the
    // user sees the path that was tried, and the window is closed all the same.
    if (!StartProgram(program))
        ui::dialogs().information(NoticeCaption, program);
    if (QWidget* main = ui::mainWindow())
        main->close();
}

} // namespace

BackupServices& backupServices()
{
    // Built on first use and then shared. The worker thread comes through here too; C++ makes the
    // first construction of a local static thread-safe.
    static BackupServices services;
    return services;
}

// The worker only stores its step text under the mutex; the calling thread polls for it and does
// all the window work. Steps reported within one 30 ms pause replace each other: after "A" and
// then "B", only "B" is shown.
void RunWithProgress(const QString& caption, const QString& text,
                     const std::function<void(const BackupProgress& progress)>& work)
{
    std::mutex mutex;
    QString step;
    bool stepChanged = false;
    std::exception_ptr failure;
    std::atomic<bool> done{false};

    std::thread worker([&] {
        try {
            work([&](const QString& current) {
                const std::lock_guard lock(mutex);
                step = current;
                stepChanged = true;
            });
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is kept for
            // the caller. It is stored before done is set and read only after the join.
            failure = std::current_exception();
        }
        done = true;
    });

    {
        // Neither tool can be stopped halfway without leaving work behind:
        // the window shows the steps and has nothing to cancel.
        std::unique_ptr<ui::Progress> window = ui::dialogs().progress(caption, text, 0);
        window->disallowCancel();
        while (!done) {
            {
                const std::lock_guard lock(mutex);
                if (stepChanged) {
                    window->setText(step);
                    stepChanged = false;
                }
            }
            window->setValue(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    // The progress window is already destroyed here, so it is gone before the caller shows a
    // message for the rethrown error.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool BackupDatabaseTo(const QString& path)
{
    const db::ConnectionParams server = db::mainConnection().params();
    const QString password = session().backupPassword;
    try {
        RunWithProgress(QStringLiteral("数据备份"), QStringLiteral("正在备份数据库,请稍候..."),
                        [&](const BackupProgress& progress) {
                            backupServices().backup(server, path, password, progress);
                        });
    } catch (const std::exception& e) {
        logUnexpected(QStringLiteral("数据备份"), e);
        ui::dialogs().error(QStringLiteral("错误!"), withReason(QStringLiteral("数据库备份出错!"), e));
        return false;
    }
    // Reached only when the work did not throw; a failed backup leaves the flag as it was.
    session().backupSucceeded = true;
    ui::dialogs().information(QStringLiteral("提示!"), QStringLiteral("数据库备份成功!"));
    return true;
}

void RunBackupCommand(QWidget* parent)
{
    if (!mayBackUpOrRestore())
        return;
    TBackupForm1 options(parent);
    ui::openModal(options);
    switch (options.outcome()) {
    case OptionsOutcome::Confirmed: {
        // A cancelled file choice ends the command quietly.
        const QString path = ui::dialogs().saveFile(QStringLiteral("数据备份"), BackupFilter, {}, false);
        if (path.isEmpty())
            return;
        if (QFileInfo::exists(path) &&
            !ui::dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("此文件已经存在,覆盖吗?")))
            return;
        BackupDatabaseTo(path);
        return;
    }
    case OptionsOutcome::Cancelled:
        return;
    case OptionsOutcome::Closed:
        ui::dialogs().information(NoticeCaption, QStringLiteral("密码不正确,禁止备份!"));
        return;
    }
}

void RunRestoreCommand(QWidget* parent)
{
    if (!mayBackUpOrRestore())
        return;
    TRestoreForm1 options(parent);
    ui::openModal(options);
    switch (options.outcome()) {
    case OptionsOutcome::Confirmed: {
        const QString path = ui::dialogs().openFile(QStringLiteral("数据恢复"), BackupFilter);
        if (path.isEmpty())
            return;
        // The last chance to back out: once accepted, the main connection is closed and the
        // restart follows.
        if (!ui::dialogs().okCancel(QStringLiteral("确认框"),
                                    QStringLiteral("数据恢复需要一些时间,并且恢复任务完成后本应用程序将自动重启,继续吗?")))
            return;
        restoreDatabaseFrom(path);
        restartProgram();
        return;
    }
    case OptionsOutcome::Cancelled:
        return;
    case OptionsOutcome::Closed:
        ui::dialogs().information(NoticeCaption, QStringLiteral("密码不正确，禁止恢复！"));
        return;
    }
}

} // namespace kx::maintenance
