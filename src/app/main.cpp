#include "app/Form1.h"
#include "app/StartupConnection.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("凯迅订单管理系统"));

    const QString appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString iniPath = appDir + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".INI");

    std::unique_ptr<kx::db::Connection> connection;
    try {
        connection = kx::db::openConnection(kx::app::readDatabaseSettings(iniPath, appDir));
    } catch (const kx::db::DbError& e) {
        kx::ui::dialogs().information(QStringLiteral("警告对话框"),
                                      QStringLiteral("与数据库服务器连接未成功,请重新配置") + QLatin1Char('\n') + e.message());
        return 1;
    }

    TForm1 mainWindow;
    mainWindow.show();
    return app.exec();
}
