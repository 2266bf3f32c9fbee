/*
 * Chooses between a headless command and the windowed program, and returns the exit code of
 * whichever ran.
 */
#include "app/KaixunApplication.h"
#include "app/RefreshCommand.h"
#include "app/Startup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The headless commands need no display: no widgets are made.
    QStringList arguments;
    // Built from argv by hand because the choice of application object depends on it, so none
    // exists yet.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (kx::app::isHeadlessCommand(arguments)) {
        QCoreApplication app(argc, argv);
        return kx::app::runHeadlessCommand(QCoreApplication::applicationFilePath(), app.arguments());
    }
    kx::app::KaixunApplication app(argc, argv);
    return kx::app::runStartup(QCoreApplication::applicationFilePath());
}
