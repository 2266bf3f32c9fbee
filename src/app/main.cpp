#include "app/KaixunApplication.h"
#include "app/Startup.h"

int main(int argc, char** argv)
{
    kx::app::KaixunApplication app(argc, argv);
    return kx::app::runStartup(QCoreApplication::applicationFilePath());
}
