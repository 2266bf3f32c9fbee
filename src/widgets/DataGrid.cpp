#include "widgets/DataGrid.h"

#include "widgets/DataGridModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace kx::widgets {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(std::make_unique<DataGridModel>())
{
    setModel(model_.get());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!reloading_)
            noteCurrentRow();
    });
}

DataGrid::~DataGrid()
{
    // Detach before the model goes, so the view never sees it half destroyed;
    // a dying grid signals nothing.
    reloading_ = true;
    setModel(nullptr);
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    const int before = currentRow();
    model_->setColumns(columns);
    applyColumnLayout();
    setCurrentRow(before); // the reset dropped the cursor; the rows did not change
    noteCurrentRow();
}

const QList<GridColumn>& DataGrid::columns() const
{
    return model_->columns();
}

void DataGrid::setColumnVisible(const QString& field, bool visible)
{
    const int column = model_->columnOf(field);
    if (column < 0)
        return;
    model_->setColumnVisible(column, visible);
    setColumnHidden(column, !visible);
}

// The header keeps its sections' hidden flags and widths by position across
// a model reset, so new definitions must set every column's anew.
void DataGrid::applyColumnLayout()
{
    const QList<GridColumn>& defs = model_->columns();
    for (int c = 0; c < defs.size(); ++c) {
        setColumnHidden(c, !defs[c].visible);
        setColumnWidth(c, defs[c].width > 0 ? defs[c].width : horizontalHeader()->defaultSectionSize());
    }
}

void DataGrid::setResultSet(const db::ResultSet& rs)
{
    const int before = currentRow();
    reloading_ = true;
    // The columns stay, and with them the header's hidden flags and widths.
    model_->setResultSet(rs);
    const int rows = model_->rowCount();
    setCurrentRow(rows == 0 ? -1 : (before >= 0 && before < rows ? before : 0));
    reloading_ = false;

    const int now = currentRow();
    if (now >= 0 || lastRow_ >= 0) {
        lastRow_ = now;
        emit currentRowChanged(now);
    }
}

const db::ResultSet& DataGrid::resultSet() const
{
    return model_->resultSet();
}

int DataGrid::rowCount() const
{
    return model_->rowCount();
}

int DataGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row == -1) {
        selectionModel()->clear();
        return;
    }
    if (row < 0 || row >= model_->rowCount())
        return;
    // Put the cursor on the first column shown, never on a hidden one.
    int column = 0;
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            column = logical;
            break;
        }
    }
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void DataGrid::noteCurrentRow()
{
    const int row = currentRow();
    if (row != lastRow_) {
        lastRow_ = row;
        emit currentRowChanged(row);
    }
}

QString DataGrid::displayText(int row, int column) const
{
    return model_->displayText(row, column);
}

ExportTable DataGrid::exportTable() const
{
    ExportTable table;
    QList<int> shown;
    const QList<GridColumn>& defs = model_->columns();
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int c = horizontalHeader()->logicalIndex(visual);
        if (defs[c].visible) {
            shown << c;
            table.columns.append({defs[c].caption, defs[c].displayFormat});
        }
    }
    table.rows.reserve(static_cast<size_t>(model_->rowCount()));
    for (int r = 0; r < model_->rowCount(); ++r) {
        QVariantList values;
        values.reserve(shown.size());
        for (int c : shown)
            values << model_->value(r, c);
        table.rows.push_back(std::move(values));
    }
    return table;
}

} // namespace kx::widgets
