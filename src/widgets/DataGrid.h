#pragma once

#include "data/GridExport.h"
#include "db/ResultSet.h"

#include <QList>
#include <QTableView>

#include <memory>

namespace kx::widgets {

// One column of a DataGrid.
struct GridColumn {
    QString field;         // result-set column name (any case)
    QString caption;
    QString displayFormat; // ",0.00;-,0.00" for amounts; "yyyy-mm-dd" for dates; empty = plain
    bool visible = true;
    bool checkBox = false; // yes/no column shown as a check box
    int width = 0;         // pixels; 0 = default
};

class DataGridModel;
class DataGridFooter;

// A summary shown in the footer under a column: the number of rows, or the
// sum of the column's values (amounts summed exactly, as fixed-point).
enum class SummaryKind { Count, Sum };
struct FooterSummary {
    QString field; // the column it stands under
    SummaryKind kind = SummaryKind::Count;
};

// A read-only grid over a materialised result set with column definitions:
// the stand-in for the grid kit. An optional footer under the rows shows
// record counts and sums.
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

    // The footer: shown while there is at least one summary; recomputed
    // whenever the rows change.
    void setFooterSummaries(const QList<FooterSummary>& summaries);
    // The text the footer shows under the column of `field`, with the
    // column's display format; empty when the column has no summary.
    QString footerText(const QString& field) const;

signals:
    void currentRowChanged(int row);

protected:
    // Keeps room for the footer below the rows and places it there.
    void updateGeometries() override;

private:
    void applyColumnLayout();
    void computeFooter();
    void noteCurrentRow();

    std::unique_ptr<DataGridModel> model_;
    int lastRow_ = -1;      // the row last signalled
    bool reloading_ = false; // set while setResultSet runs: it signals once, at its end
    QList<FooterSummary> summaries_;
    DataGridFooter* footer_ = nullptr; // owned as a child widget
};

} // namespace kx::widgets
