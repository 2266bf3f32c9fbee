#pragma once

#include "data/GridExport.h"
#include "db/ResultSet.h"
#include "widgets/DataGrid.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace kx::widgets {

// Rows shown as a tree: each row hangs under the row whose key its parent
// field names; a row whose parent is no key of the rows is a root. The
// columns and the footer (counts and sums over every row) work as in
// DataGrid. The rows are few (a staff file), so they are all held.
class TreeGrid : public QWidget {
    Q_OBJECT

public:
    explicit TreeGrid(QWidget* parent = nullptr);

    void setColumns(const QList<GridColumn>& columns);
    void setKeyFields(const QString& key, const QString& parent);
    void setFooterSummaries(const QList<FooterSummary>& summaries);

    // Shows the rows; the cursor goes to `keepKey` when it is there, else
    // to the first root. Signals currentRowChanged once afterwards.
    void setResultSet(const db::ResultSet& rows, const std::optional<QString>& keepKey = {});

    int rowCount() const { return rows_.rowCount(); }
    // The current row's key and values; none without rows.
    std::optional<QString> currentKey() const;
    QVariant currentValue(const QString& field) const;
    bool setCurrentKey(const QString& key);
    // The footer's text under a column (empty without a summary).
    QString footerText(const QString& field) const;
    // The text a cell shows.
    QString displayText(const QString& key, const QString& field) const;

    QTreeView* view() const { return view_; }

signals:
    void currentRowChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFooter();
    // The column whose field is `field` (any case); -1 when none.
    int columnOf(const QString& field) const;
    void updateFooter();

    QTreeView* view_;
    QStandardItemModel* model_;
    QWidget* footer_;
    QList<QLabel*> footerLabels_;
    QList<GridColumn> columns_;
    QList<FooterSummary> summaries_;
    QString keyField_, parentField_;
    db::ResultSet rows_;
    QHash<QString, int> rowOfKey_;
    QHash<QString, QStandardItem*> itemOfKey_;
};

} // namespace kx::widgets
