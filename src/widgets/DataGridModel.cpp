/*
 * Serves table cells from one of two sources: a paged list while list_ is set, otherwise the
 * model's own result set. Column definitions address the source through fieldIndex_, which runs
 * parallel to columns_. Each change of columns or source rebuilds that map inside a model reset,
 * so views never see new definitions with old indexes. Cell reads then go from data through value
 * to sourceValue, which picks the source.
 */
#include "widgets/DataGridModel.h"

#include "widgets/DataGrid.h"

namespace kx::widgets {

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DataGridModel::~DataGridModel() = default;

void DataGridModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    columns_ = columns;
    mapFields();
    endResetModel();
}

void DataGridModel::setColumnVisible(int column, bool visible)
{
    if (column >= 0 && column < columns_.size())
        columns_[column].visible = visible;
}

// Scans in definition order, so the first of two definitions with the same field wins.
int DataGridModel::columnOf(const QString& field) const
{
    for (int c = 0; c < columns_.size(); ++c) {
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void DataGridModel::setResultSet(const db::ResultSet& rs)
{
    beginResetModel();
    // Must be cleared before mapFields, because sourceColumn asks the list first whenever there is
    // one.
    list_ = nullptr;
    rs_ = rs;
    mapFields();
    endResetModel();
}

// Drops the copied result set, so passing null afterwards leaves an empty one until setResultSet
// is called.
void DataGridModel::setList(db::PagedList* list)
{
    beginResetModel();
    list_ = list;
    rs_ = {};
    mapFields();
    endResetModel();
}

void DataGridModel::resetRows()
{
    beginResetModel();
    // The columns are looked up again too, as their positions in the list may differ after a
    // reload.
    mapFields();
    endResetModel();
}

void DataGridModel::rowChanged(int row)
{
    // Without columns the last index would be column -1, which is invalid, so nothing is
    // signalled.
    if (row >= 0 && row < rowCount() && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

int DataGridModel::sourceColumn(const QString& field) const
{
    return list_ ? list_->columnIndex(field) : rs_.indexOf(field);
}

void DataGridModel::mapFields()
{
    fieldIndex_.clear();
    for (const GridColumn& column : columns_)
        fieldIndex_ << sourceColumn(column.field);
}

// Here `column` counts the source's columns, not the defined ones; the -1 of a failed lookup gives
// null.
QVariant DataGridModel::sourceValue(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    return list_ ? list_->value(row, column) : rs_.valueAt(row, column);
}

QVariant DataGridModel::fieldValue(int row, const QString& field) const
{
    return sourceValue(row, sourceColumn(field));
}

QVariant DataGridModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size())
        return {};
    // With fields B, X over source columns A, B, the map is 1, -1: column 0 reads source column 1
    // and column 1 gives null.
    const int field = fieldIndex_[column];
    if (field < 0)
        return {};
    const QVariant v = sourceValue(row, field);
    if (columns_[column].checkBox && !db::value::isNull(v))
        return db::value::toBool(v);
    return v;
}

QString DataGridModel::displayText(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    return formatCell(value(row, column), columns_[column].displayFormat);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // Rows of a table have no children, so a valid parent has none.
    if (parent.isValid())
        return 0;
    return list_ ? list_->rowCount() : rs_.rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    const GridColumn& def = columns_[column];
    switch (role) {
    case Qt::DisplayRole:
        // A check column shows its box only.
        return def.checkBox ? QVariant() : QVariant(displayText(row, column));
    case Qt::CheckStateRole:
        if (!def.checkBox)
            return {};
        // A null value converts to false and so shows as an unchecked box.
        return value(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // The format is tested first, so a null amount is still right-aligned with its column.
        if (def.displayFormat == QLatin1String(MoneyDisplayFormat) || isNumericCell(value(row, column)))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    // Selectable but never editable, check boxes included.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace kx::widgets
