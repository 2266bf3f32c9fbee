#include "widgets/DataGrid.h"

#include "widgets/DataGridModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>

namespace kx::widgets {

// The band under the rows: one text per summarised column, drawn at the
// column's place so it follows resizing and horizontal scrolling.
class DataGridFooter : public QWidget {
public:
    explicit DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

    // Defined column -> shown text. Counts and sums are numbers, so every
    // text is drawn right-aligned.
    QHash<int, QString> texts;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().color(QPalette::ButtonText));
        const int offset = grid_->viewport()->x() - x();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (grid_->isColumnHidden(it.key()))
                continue;
            const QRect cell(grid_->columnViewportPosition(it.key()) + offset + 3, 0,
                             grid_->columnWidth(it.key()) - 6, height());
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignRight, it.value());
        }
    }

private:
    DataGrid* grid_;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(std::make_unique<DataGridModel>())
{
    setModel(model_.get());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a row: a long text is cut, never wrapped over two lines.
    setWordWrap(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!reloading_)
            noteCurrentRow();
    });
    footer_ = new DataGridFooter(this);
    footer_->hide();
    auto repaintFooter = [this] { footer_->update(); };
    connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);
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
    computeFooter();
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
    computeFooter();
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

void DataGrid::setFooterSummaries(const QList<FooterSummary>& summaries)
{
    summaries_ = summaries;
    footer_->setVisible(!summaries_.isEmpty());
    computeFooter();
    updateGeometries();
}

QString DataGrid::footerText(const QString& field) const
{
    return footer_->texts.value(model_->columnOf(field));
}

namespace {

// Sums a column exactly: amounts as fixed-point, whole numbers as integers;
// only a column of floating values sums in double.
QVariant sumOf(const DataGridModel& model, int column)
{
    Currency amount;
    qint64 whole = 0;
    double real = 0;
    bool anyAmount = false, anyReal = false;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QVariant v = model.value(r, column);
        if (db::value::isNull(v))
            continue;
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            amount += v.value<Currency>();
            anyAmount = true;
        } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
            real += v.toDouble();
            anyReal = true;
        } else {
            whole += db::value::toInt64(v);
        }
    }
    if (anyAmount)
        return QVariant::fromValue(amount + Currency::fromInt(whole) + Currency::fromDouble(real));
    if (anyReal)
        return real + static_cast<double>(whole);
    return QVariant::fromValue(whole);
}

} // namespace

void DataGrid::computeFooter()
{
    footer_->texts.clear();
    for (const FooterSummary& s : summaries_) {
        const int column = model_->columnOf(s.field);
        if (column < 0)
            continue;
        footer_->texts[column] = s.kind == SummaryKind::Count
                                     ? formatCell(QVariant::fromValue(qint64(model_->rowCount())), QString())
                                     : formatCell(sumOf(*model_, column), model_->columns()[column].displayFormat);
    }
    footer_->update();
}

// The table view lays out its headers through its viewport margins and
// resets the bottom one each time, so the footer's room is claimed again
// after every layout pass; the nested pass this causes finds the margins
// already right and stops.
void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!footer_ || footer_->isHidden())
        return;
    const int height = fontMetrics().height() + 8;
    const QMargins m = viewportMargins();
    if (m.bottom() != height)
        setViewportMargins(m.left(), m.top(), m.right(), height);
    const QRect view = viewport()->geometry();
    footer_->setGeometry(frameWidth(), view.bottom() + 1, width() - 2 * frameWidth(), height);
    footer_->raise();
}

} // namespace kx::widgets
