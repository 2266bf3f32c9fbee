#include "data/DataModule1.h"

#include "data/Config.h"
#include "data/Crypt.h"
#include "data/DatabaseSetup.h"
#include "data/GridExport.h"
#include "data/IniFile.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"
#include "widgets/DataGrid.h"

#include <QDir>

TDataModule1* DataModule1 = nullptr;

namespace kx {
namespace {

QString readDatabaseKey(const char* key)
{
    return IniReadString(session().settingsPath, QStringLiteral("Database"), QString::fromLatin1(key));
}

QString embeddedFile(const QString& dbName)
{
    return QDir::isAbsolutePath(dbName) ? dbName : session().AppDir + dbName;
}

} // namespace

db::ConnectionParams readDatabaseSettings()
{
    db::ConnectionParams p;
    p.kind = db::kindFromDataType(readDatabaseKey("DataType"));
    p.password = CryptText(readDatabaseKey("password"), Decipher);
    const QString dbName = readDatabaseKey("DbName");
    if (p.kind == db::Kind::Embedded) {
        p.file = embeddedFile(dbName);
    } else {
        p.host = readDatabaseKey("Server");
        p.port = readDatabaseKey("port").trimmed().toInt();
        if (p.port <= 0)
            p.port = 5432;
        p.user = CryptText(readDatabaseKey("userName"), Decipher);
        p.database = dbName;
    }
    return p;
}

} // namespace kx

TDataModule1::TDataModule1(QObject* parent) : QObject(parent), ADOConnection1(kx::db::mainConnection())
{
    DataModuleCreate();
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::DataModuleCreate()
{
    kx::Session& s = kx::session();
    s.DbKind = QStringLiteral("ACCESS");
    s.autoLockSeconds = 60;
    s.today = QDateTime::currentDateTime();
    s.todayYear = s.today.date().year();
    s.todayMonth = s.today.date().month();
    s.todayDay = s.today.date().day();
    s.editColour = 0xABCDEF;

    const kx::db::ConnectionParams params = kx::readDatabaseSettings();
    s.DbKind = kx::IniReadString(s.settingsPath, QStringLiteral("Database"), QStringLiteral("DataType"));
    try {
        ADOConnection1.close();
        ADOConnection1.open(params);
    } catch (const std::exception&) {
        ADOConnection1.close();
        kx::ui::dialogs().information(QStringLiteral("警告对话框"), QStringLiteral("与数据库服务器连接未成功,请重新配置"));
        ShowConfigDialog();
    }
}

void TDataModule1::ReConnect()
{
    kx::db::ConnectionParams p;
    p.kind = kx::db::Kind::Embedded;
    p.file = kx::session().AppDir + kx::IniReadString(kx::session().settingsPath, QStringLiteral("Database"), QStringLiteral("DbName"));
    p.password = kx::CryptText(kx::IniReadString(kx::session().settingsPath, QStringLiteral("Database"), QStringLiteral("password")),
                               kx::Decipher);
    try {
        ADOConnection1.open(p);
    } catch (const std::exception&) {
        ADOConnection1.close();
    }
}

void TDataModule1::IsDel(const QString& table, const QString& column, const QVariant& value, const QString& message)
{
    // Table and column become part of the statement, so only names of the
    // shop schema are accepted; the value is bound.
    const kx::db::TableDef* t = kx::db::findTable(table);
    if (!t || !t->column(column))
        throw kx::db::DbError(QStringLiteral("未知的数据表或字段: %1.%2").arg(table, column));
    adoDel.setSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t->name, t->column(column)->name), {value});
    adoDel.open();
    if (kx::db::value::toInt64(adoDel.result().valueAt(0, 0)) > 0) {
        kx::ui::dialogs().information(QStringLiteral("提示框"), QLatin1Char(' ') + message + QLatin1Char(' '));
        kx::session().deleteBlocked = 1;
    }
}

void TDataModule1::ShowConfigDialog()
{
    TConfig dialog;
    kx::ui::openModal(dialog);
}

void TDataModule1::SaveGridDataToFile(kx::widgets::DataGrid* grid, int format)
{
    const kx::ExportFormat& f = kx::exportFormat(format);
    const QString chosen = kx::ui::dialogs().saveFile(f.title, f.filter, QString(), true);
    if (chosen.isEmpty())
        return;
    kx::writeExport(grid->exportTable(), format, kx::exportFileName(chosen, format));
    kx::ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("数据导出成功!"));
}
