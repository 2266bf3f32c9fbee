#pragma once

#include "data/GridExport.h"
#include "db/PagedList.h"
#include "db/ResultSet.h"

#include <QList>
#include <QTableView>

#include <memory>
#include <optional>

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
class FixedBandView;

// A summary shown in the footer under a column: the number of rows, or the
// sum of the column's values (amounts summed exactly, as fixed-point).
enum class SummaryKind { Count, Sum };
struct FooterSummary {
    QString field; // the column it stands under
    SummaryKind kind = SummaryKind::Count;
};

// A read-only grid with column definitions: the stand-in for the grid kit.
// A list a user browses sits on a paged list (setStatement): its rows are
// read as they are shown, a click on a column title sorts in SQL, and the
// footer's counts and sums come from one aggregate statement. A small
// result set (the lines of one order) can be shown as a copy instead
// (setResultSet). An optional footer under the rows shows counts and sums.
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

    // Shows the rows of a statement on `connection`, its first page at once
    // and the rest as it is shown. The cursor goes to the row of `keepKey`
    // (as soon as it is known) or else to the first row, and
    // currentRowChanged is signalled once as for setResultSet. A sort chosen
    // by a click on a column title stays. Raises DbError when the first page
    // cannot be read.
    void setStatement(db::Connection& connection, db::ListStatement statement, std::optional<qint64> keepKey = {});
    // Reads the same statement again; the cursor stays on its row's key
    // (or goes to `keepKey`). No-op for a result set.
    void refresh(std::optional<qint64> keepKey = {});
    // Reads one row of the paged list again after it was posted.
    void reloadRow(qint64 key);
    // The paged list shown; null while a result set is shown.
    db::PagedList* pagedList() const { return list_.get(); }
    // Waits until the paged list's keys and totals are in (export, tests).
    void waitUntilLoaded();

    int rowCount() const;
    int currentRow() const; // -1 when empty
    // Makes `row` current and selected; -1 clears, other rows outside are ignored.
    void setCurrentRow(int row);
    // The selected rows, top to bottom (the current row alone unless the
    // grid allows several to be selected).
    QList<int> selectedRows() const;
    // A value of the rows by column name, shown or not; null when absent.
    QVariant value(int row, const QString& field) const;
    // The key of the current row of a paged list.
    std::optional<qint64> currentKey() const;
    // Puts the cursor on the row of `key`; when the paged list's keys are
    // still being read, as soon as they are in. False when it is not there.
    bool setCurrentKey(qint64 key);
    // Puts the cursor on the first row whose `field` equals `value` (or
    // begins with it, options.partialKey): found in SQL for a paged list.
    bool locate(const QString& field, const QVariant& value, db::LocateOptions options = {});

    // The text shown in a cell (display format applied); `column` counts
    // the defined columns, visible or not. A check column gives "是"/"否",
    // the text its box stands for in an export.
    QString displayText(int row, int column) const;
    // The same by field (any case); a field that is no defined column gives
    // its stored value as text.
    QString displayText(int row, const QString& field) const;

    // The visible columns in the order shown and every row, for
    // SaveGridDataToFile. Values are as stored; a check column's are yes/no.
    // Holds every row in memory: for small grids and tests only.
    ExportTable exportTable() const;
    // The visible columns in the order shown, and a source of the rows for
    // SaveGridDataToFile that reads them page by page while they are written
    // (after the paged list's keys are in). The grid must outlive it.
    QList<ExportColumn> exportColumns() const;
    std::unique_ptr<ExportRows> exportRows();

    // The footer: shown while there is at least one summary; recomputed
    // whenever the rows change.
    void setFooterSummaries(const QList<FooterSummary>& summaries);
    // The text the footer shows under the column of `field`, with the
    // column's display format; empty when the column has no summary.
    QString footerText(const QString& field) const;

    // Keeps the first `count` visible columns (in the order shown) in place
    // at the left, with their footer cells, while the other columns scroll
    // under them horizontally; 0 (the default) = none.
    void setFixedColumns(int count);
    int fixedColumns() const { return fixedCount_; }

signals:
    void currentRowChanged(int row);
    // The paged list's keys, count and totals are all in.
    void listComplete();

protected:
    // Keeps room for the footer below the rows and places it there.
    void updateGeometries() override;
    // A fixed column is always in view: only the rows scroll to it. A
    // scrolling column comes out from under the fixed band.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    friend class DataGridFooter;

    // The fixed band: its columns (logical, in the order shown) and width.
    QList<int> bandColumns() const;
    int bandWidth(const QList<int>& band) const;
    void layoutFixedBand();
    void placeFixedBand();
    void mirrorSortIndicator();

    void applyColumnLayout();
    void computeFooter();
    void noteCurrentRow();
    void sortByColumn(int column);
    void showSortIndicator();
    // The list's rows were replaced: the cursor and the view stay where they were.
    void listRowsReset();
    void resetRows(std::optional<qint64> keepKey, bool signalAlways);
    QList<int> shownColumns() const;

    std::unique_ptr<DataGridModel> model_;
    std::unique_ptr<db::PagedList> list_;
    std::optional<qint64> pendingKey_; // to become current once the keys are in
    int lastRow_ = -1;      // the row last signalled
    std::optional<qint64> lastKey_; // its key, for a paged list
    bool reloading_ = false; // set while setResultSet runs: it signals once, at its end
    QList<FooterSummary> summaries_;
    DataGridFooter* footer_ = nullptr; // owned as a child widget
    int fixedCount_ = 0;
    FixedBandView* fixed_ = nullptr; // the band's view, a child widget laid over the left edge
    ScrollMode plainScrollMode_ = ScrollPerItem; // the horizontal mode without a band
};

} // namespace kx::widgets
