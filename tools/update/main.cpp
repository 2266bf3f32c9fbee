#include "UpdateCommand.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <memory>

namespace {

// The user started the upgrade from the program and sees no console: the
// outcome of a failure goes into a message box when there is a display.
// KX_UPDATE_NO_DIALOG=1 (tests, scripts) writes it to standard error.
bool showsDialog()
{
    if (qEnvironmentVariable("KX_UPDATE_NO_DIALOG") == QLatin1String("1"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    const bool dialog = showsDialog();
    std::unique_ptr<QCoreApplication> app = dialog ? std::make_unique<QApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    kx::tools::UpdateOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    // KX_UPDATE_NO_START=1: tests check the installed file without running it.
    options.startNew = qEnvironmentVariable("KX_UPDATE_NO_START") != QLatin1String("1");
    // KX_UPDATE_WAIT_SECONDS: how long the old program may take to end.
    bool seconds = false;
    const int wait = qEnvironmentVariableIntValue("KX_UPDATE_WAIT_SECONDS", &seconds);
    if (seconds && wait >= 0)
        options.waitSeconds = wait;

    QString message;
    const int rc = kx::tools::runUpdate(options, &message);
    if (rc != 0) {
        const QString text = QStringLiteral("升级失败: %1").arg(message);
        if (dialog)
            QMessageBox::critical(nullptr, QStringLiteral("升级服务"), text);
        else
            QTextStream(stderr) << "update: " << text << "\n";
    }
    return rc;
}
