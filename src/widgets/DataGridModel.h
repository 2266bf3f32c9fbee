#pragma once

#include "db/PagedList.h"
#include "db/ResultSet.h"

#include <QAbstractTableModel>
#include <QList>

namespace kx::widgets {

struct GridColumn;

// The table behind a DataGrid: the rows of a paged list, or a copy of a small
// result set, seen through column definitions. Every defined column is a
// model column, hidden ones too (the view hides them), so column numbers
// match the definitions. Read-only.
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

    // Shows a copy of `rs`; the paged list, if any, is no longer shown.
    void setResultSet(const db::ResultSet& rs);
    const db::ResultSet& resultSet() const { return rs_; }
    // Shows the rows of `list` (not owned; null = the result set again).
    void setList(db::PagedList* list);
    db::PagedList* list() const { return list_; }
    // Tells the views that every row changed (the list's keys were replaced).
    void resetRows();
    void rowChanged(int row);

    // A value of any column of the rows by name, defined or not; null when
    // the rows have no such column.
    QVariant fieldValue(int row, const QString& field) const;
    // The index of a column of the rows by name; -1 when absent.
    int sourceColumn(const QString& field) const;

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
    QVariant sourceValue(int row, int column) const;

    QList<GridColumn> columns_;
    QList<int> fieldIndex_; // column of the rows of each defined column, -1 when missing
    db::ResultSet rs_;
    db::PagedList* list_ = nullptr;
};

} // namespace kx::widgets
