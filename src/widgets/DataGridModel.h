#pragma once

#include "db/ResultSet.h"

#include <QAbstractTableModel>
#include <QList>

namespace kx::widgets {

struct GridColumn;

// The table behind a DataGrid: a copy of a result set seen through column
// definitions. Every defined column is a model column, hidden ones too (the
// view hides them), so column numbers match the definitions. Read-only.
class DataGridModel : public QAbstractTableModel {
public:
    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }
    // Changes the visibility flag of the definition only (the view hides).
    void setColumnVisible(int column, bool visible);
    // The defined column whose field is `field` (any case); -1 when none.
    int columnOf(const QString& field) const;

    void setResultSet(const db::ResultSet& rs);
    const db::ResultSet& resultSet() const { return rs_; }

    // The value of a cell as exported: null for a field the result set lacks,
    // yes/no for a check column (null stays null), else the stored value.
    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void mapFields();

    QList<GridColumn> columns_;
    QList<int> fieldIndex_; // result-set column of each defined column, -1 when missing
    db::ResultSet rs_;
};

} // namespace kx::widgets
