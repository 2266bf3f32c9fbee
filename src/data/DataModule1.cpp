#include "data/DataModule1.h"

#include "data/Config.h"
#include "data/ConfigLogic.h"
#include "data/DatabaseSetup.h"
#include "data/GridExport.h"
#include "data/IniFile.h"
#include "db/Schema.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Modal.h"

#include <memory>
#include <stdexcept>

TDataModule1* DataModule1 = nullptr;

const QString TDataModule1::NotShopDatabaseMessage = QStringLiteral(
    "所连接的数据库不是凯迅订单管理系统的数据库(没有所需的数据表)。\n"
    "请用程序目录中的 kaixun-dbinit 创建数据库(例如: kaixun-dbinit --embedded kaixun.db),"
    "或在\"访问配置\"中选择正确的数据库。");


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
    s.editColour = 0xABCDEF;

    s.DbKind = kx::IniReadString(s.settingsPath, QStringLiteral("Database"), QStringLiteral("DataType"));
    try {
        ADOConnection1.close();
        // The same reading of section "Database" as the access settings dialog.
        ADOConnection1.open(kx::db::configConnectionParams(kx::db::readConfigFields(s.settingsPath), s.AppDir));
    } catch (const std::exception&) {
        ADOConnection1.close();
        kx::ui::dialogs().information(QStringLiteral("警告对话框"), QStringLiteral("与数据库服务器连接未成功,请重新配置"));
        ShowConfigDialog();
        return;
    }
    if (IsShopDatabase()) {
        addMissingIndexes();
        return;
    }
    kx::ui::dialogs().information(QStringLiteral("警告对话框"), NotShopDatabaseMessage);
    ShowConfigDialog();
    // Settings chosen in the dialog must name a shop database too: the login
    // would otherwise meet a missing table.
    if (ADOConnection1.isOpen() && !IsShopDatabase())
        kx::ui::dialogs().information(QStringLiteral("警告对话框"), NotShopDatabaseMessage);
}

void TDataModule1::addMissingIndexes()
{
    try {
        kx::db::addMissingIndexes(ADOConnection1.get());
    } catch (const std::exception&) {
        // Lists stay right without them, only slower (a read-only file, an
        // account that may not create indexes).
    }
}

bool TDataModule1::IsShopDatabase()
{
    try {
        if (kx::db::holdsShopTables(ADOConnection1.get()))
            return true;
    } catch (const std::exception&) {
        // A file that cannot even be read is no shop database either.
    }
    ADOConnection1.close();
    return false;
}

void TDataModule1::ReConnect()
{
    kx::db::ConfigFields fields = kx::db::readConfigFields(kx::session().settingsPath);
    fields.embedded = true; // reconnecting is for the embedded file only
    try {
        ADOConnection1.open(kx::db::configConnectionParams(fields, kx::session().AppDir));
    } catch (const std::exception&) {
        ADOConnection1.close();
    }
}

bool TDataModule1::IsDel(const QString& table, const QString& column, const QVariant& value, const QString& message)
{
    // Table and column become part of the statement, so only names of the
    // shop schema are accepted; the value is bound.
    const kx::db::TableDef* t = kx::db::findTable(table);
    if (!t || !t->column(column))
        throw kx::db::DbError(QStringLiteral("未知的数据表或字段: %1.%2").arg(table, column));
    const QVariant count = ADOConnection1.get().scalar(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t->name, t->column(column)->name), {value});
    if (kx::db::value::toInt64(count) == 0)
        return false;
    kx::ui::dialogs().information(QStringLiteral("提示框"), QLatin1Char(' ') + message + QLatin1Char(' '));
    return true;
}

void TDataModule1::ShowConfigDialog()
{
    // Over the main window once it is there, so the dialog is centred on it.
    QWidget* main = kx::ui::mainWindow();
    TConfig dialog(main && main->isVisible() ? main : nullptr);
    kx::ui::openModal(dialog);
}

void TDataModule1::SaveGridDataToFile(const QList<kx::ExportColumn>& columns, kx::ExportRows& rows, int format)
{
    const kx::ExportFormat& f = kx::exportFormat(format);
    const QString chosen = kx::ui::dialogs().saveFile(f.title, f.filter, QString(), true);
    if (chosen.isEmpty())
        return;
    bool written = false;
    try {
        // The window is made at the first report, which brings the row count;
        // it closes before any message appears.
        std::unique_ptr<kx::ui::Progress> progress;
        written = kx::writeExport(columns, rows, format, kx::exportFileName(chosen, format),
                                  [&](qint64 done, qint64 total) {
                                      if (!progress)
                                          progress = kx::ui::dialogs().progress(
                                              f.title, QStringLiteral("正在导出数据..."), total);
                                      return progress->setValue(done);
                                  });
    } catch (const std::runtime_error& e) {
        kx::ui::dialogs().error(kx::ui::Dialogs::applicationTitle(), QString::fromUtf8(e.what()));
        return;
    }
    // A cancel needs no message: the user asked for it.
    if (written)
        kx::ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("数据导出成功!"));
}

void TDataModule1::SaveGridDataToFile(const kx::ExportTable& grid, int format)
{
    kx::ExportTableRows rows(grid);
    SaveGridDataToFile(grid.columns, rows, format);
}
