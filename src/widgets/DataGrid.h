#pragma once

#include "data/GridExport.h"
#include "data/ResultSet.h"

#include <QList>
#include <QTableView>

#include <memory>

namespace kx::widgets {

// One column of a DataGrid.
struct GridColumn {
    QString field;         // result-set column name (any case)
    QString caption;
    QString displayFormat; // ",0.00;-,0.00" for amounts; empty = plain
    bool visible = true;
    bool checkBox = false; // yes/no column shown as a check box
    int width = 0;         // pixels; 0 = default
};

class DataGridModel;

// A read-only grid over a materialised result set with column definitions:
// the stand-in for the grid kit. Later windows add footers and bands.
class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const;
    void setColumnVisible(const QString& field, bool visible);

    // Shows the rows of `rs` (copied); keeps the current row index when it
    // still exists, else the first row. The rows are new, so it signals
    // currentRowChanged once afterwards whenever there is a current row (or
    // there was one before), letting dependent panes reload.
    void setResultSet(const db::ResultSet& rs);
    const db::ResultSet& resultSet() const;

    int rowCount() const;
    int currentRow() const; // -1 when empty
    // Makes `row` current and selected; -1 clears, other rows outside are ignored.
    void setCurrentRow(int row);

    // The text shown in a cell (display format applied); `column` counts
    // the defined columns, visible or not. A check column gives "是"/"否",
    // the text its box stands for in an export.
    QString displayText(int row, int column) const;

    // The visible columns in the order shown and every row, for
    // SaveGridDataToFile. Values are as stored; a check column's are yes/no.
    ExportTable exportTable() const;

signals:
    void currentRowChanged(int row);

private:
    void applyColumnLayout();
    void noteCurrentRow();

    std::unique_ptr<DataGridModel> model_;
    int lastRow_ = -1;      // the row last signalled
    bool reloading_ = false; // set while setResultSet runs: it signals once, at its end
};

} // namespace kx::widgets
