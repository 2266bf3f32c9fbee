#pragma once

#include "data/ConnectionHolder.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace kx {
struct ExportColumn;
struct ExportTable;
class ExportRows;
}

// The data module: the program's one connection, the shared queries and the
// services many windows use (reopening the embedded database, grid export,
// the reference check before a delete, the access settings dialog).
class TDataModule1 : public QObject {
    Q_OBJECT

public:
    // Creating the module runs DataModuleCreate: it reads the settings file
    // and connects, showing the access settings dialog when that fails.
    explicit TDataModule1(QObject* parent = nullptr);
    ~TDataModule1() override;

    void DataModuleCreate();
    // Whether the open connection holds the shop's tables; closes it when
    // not (a new empty file, another program's database).
    bool IsShopDatabase();
    static const QString NotShopDatabaseMessage;
    // Reopens the embedded database from the program folder; silent on
    // failure (the connection is then closed).
    void ReConnect();
    // Reference check before a delete: when `table` has rows whose `column`
    // equals `value`, shows the message and returns true (the delete is
    // blocked). Table and column must be names of the shop schema.
    bool IsDel(const QString& table, const QString& column, const QVariant& value, const QString& message);
    void ShowConfigDialog();
    // Exports rows in format 0-3 to a file the user chooses, reading them
    // as they are written, with a progress window whose "取消" leaves no
    // file. Says "数据导出成功!" once the file is there; an export that
    // cannot be written (a workbook with too many rows, a full disk, a
    // database error while reading) is reported in an error box.
    void SaveGridDataToFile(const QList<kx::ExportColumn>& columns, kx::ExportRows& rows, int format);
    // The same for a grid's visible columns and all rows (DataGrid::exportTable).
    void SaveGridDataToFile(const kx::ExportTable& grid, int format);

    kx::db::ConnectionHolder& ADOConnection1;

private:
    void addMissingIndexes();
};

// The single instance, created at start-up.
extern TDataModule1* DataModule1;
