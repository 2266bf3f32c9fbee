#include "widgets/DataGrid.h"

#include "widgets/DataGridModel.h"

#include "db/Schema.h"

#include <QHeaderView>

#include <algorithm>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>

namespace kx::widgets {
namespace {

// Whether a column holds text, for ordering it by code point on both kinds:
// the schema knows the table columns; a computed one is judged by a value.
bool isTextColumn(const QString& field, const QVariant& sample)
{
    for (const db::TableDef& table : db::schemaTables()) {
        if (const db::ColumnDef* column = table.column(field))
            return column->isText();
    }
    return sample.metaType().id() == QMetaType::QString;
}

} // namespace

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
        // The fixed band's cells stay in place; the others scroll under it
        // and are cut at its right edge.
        const QList<int> band = grid_->bandColumns();
        QHash<int, int> bandPosition;
        int bandRight = offset;
        for (int c : band) {
            bandPosition[c] = bandRight;
            bandRight += grid_->columnWidth(c);
        }
        painter.save();
        if (!band.isEmpty())
            painter.setClipRect(QRect(bandRight, 0, std::max(0, width() - bandRight), height()));
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (!grid_->isColumnHidden(it.key()) && !bandPosition.contains(it.key()))
                drawCell(painter, grid_->columnViewportPosition(it.key()) + offset, it.key(), it.value());
        }
        painter.restore();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (bandPosition.contains(it.key()))
                drawCell(painter, bandPosition[it.key()], it.key(), it.value());
        }
    }

private:
    void drawCell(QPainter& painter, int left, int column, const QString& text)
    {
        QRect cell(left + 3, 0, grid_->columnWidth(column) - 6, height());
        // A count of a million is wider than a narrow ID column: it
        // reaches out to the left rather than losing its first digits.
        const int wanted = painter.fontMetrics().horizontalAdvance(text);
        if (wanted > cell.width())
            cell.setLeft(std::max(0, cell.right() - wanted));
        painter.drawText(cell, Qt::AlignVCenter | Qt::AlignRight, text);
    }

    DataGrid* grid_;
};

namespace {

// The fixed band's header is exactly as high as the grid's, so the rows of
// both views line up.
class FixedBandHeader : public QHeaderView {
public:
    FixedBandHeader(const QHeaderView* main, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), main_(main)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        if (main_->height() > 0)
            size.setHeight(main_->height());
        return size;
    }

private:
    const QHeaderView* main_;
};

} // namespace

// The view of the fixed band, laid over the left edge of the grid: the same
// model and selection model, so a click in it moves the grid's one cursor;
// no scroll bars of its own (its rows follow the grid's); the grid keeps the
// focus and the keyboard.
class FixedBandView : public QTableView {
public:
    explicit FixedBandView(DataGrid* grid) : QTableView(grid)
    {
        setHorizontalHeader(new FixedBandHeader(grid->horizontalHeader(), this));
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setSelectionBehavior(grid->selectionBehavior());
        setSelectionMode(grid->selectionMode());
        setEditTriggers(NoEditTriggers);
        setWordWrap(grid->wordWrap());
        setShowGrid(grid->showGrid());
        setGridStyle(grid->gridStyle());
        setAlternatingRowColors(grid->alternatingRowColors());
        setVerticalScrollMode(grid->verticalScrollMode());
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // A click gives the grid the focus; the tab chain skips the band.
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(grid);
    }

    using QTableView::updateGeometries;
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
    // A list of a million rows: every row is one line high, so the view
    // never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortByColumn);
}

DataGrid::~DataGrid()
{
    // Detach before the model goes, so the view never sees it half destroyed;
    // a dying grid signals nothing.
    reloading_ = true;
    delete fixed_;
    fixed_ = nullptr;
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
    layoutFixedBand();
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
    layoutFixedBand();
}

void DataGrid::setResultSet(const db::ResultSet& rs)
{
    const int before = currentRow();
    reloading_ = true;
    // The columns stay, and with them the header's hidden flags and widths.
    model_->setResultSet(rs);
    list_.reset();
    pendingKey_.reset();
    horizontalHeader()->setSortIndicatorShown(false);
    mirrorSortIndicator();
    computeFooter();
    const int rows = model_->rowCount();
    setCurrentRow(rows == 0 ? -1 : (before >= 0 && before < rows ? before : 0));
    reloading_ = false;

    const int now = currentRow();
    if (now >= 0 || lastRow_ >= 0) {
        lastRow_ = now;
        lastKey_.reset();
        emit currentRowChanged(now);
    }
}

void DataGrid::setStatement(db::Connection& connection, db::ListStatement statement, std::optional<qint64> keepKey)
{
    if (list_ && &list_->connection() == &connection) {
        // A sort the user chose by a click stays with the new condition.
        const db::ListStatement& old = list_->statement();
        statement.sortColumn = old.sortColumn;
        statement.sortDescending = old.sortDescending;
        statement.sortIsText = old.sortIsText;
    } else {
        list_ = std::make_unique<db::PagedList>(connection);
        connect(list_.get(), &db::PagedList::rowsReset, this, &DataGrid::listRowsReset);
        connect(list_.get(), &db::PagedList::rowReloaded, this, [this](int row) { model_->rowChanged(row); });
        connect(list_.get(), &db::PagedList::totalsChanged, this, [this] {
            computeFooter();
            if (list_->complete() && list_->totalsReady())
                emit listComplete();
        });
    }
    for (const FooterSummary& s : summaries_) {
        if (s.kind == SummaryKind::Sum && !statement.sums.contains(s.field, Qt::CaseInsensitive))
            statement.sums << s.field;
    }
    reloading_ = true;
    try {
        list_->setStatement(std::move(statement));
    } catch (...) {
        model_->setList(list_.get());
        reloading_ = false;
        resetRows({}, true);
        throw;
    }
    model_->setList(list_.get());
    reloading_ = false;
    showSortIndicator();
    resetRows(keepKey, true);
}

void DataGrid::refresh(std::optional<qint64> keepKey)
{
    if (!list_)
        return;
    if (!keepKey)
        keepKey = currentKey();
    reloading_ = true;
    try {
        list_->refresh();
    } catch (...) {
        reloading_ = false;
        resetRows({}, true);
        throw;
    }
    reloading_ = false;
    resetRows(keepKey, true);
}

void DataGrid::reloadRow(qint64 key)
{
    if (list_)
        list_->reloadRow(key);
}

void DataGrid::waitUntilLoaded()
{
    if (list_)
        list_->waitUntilComplete();
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariant DataGrid::value(int row, const QString& field) const
{
    return model_->fieldValue(row, field);
}

std::optional<qint64> DataGrid::currentKey() const
{
    const int row = currentRow();
    if (!list_ || row < 0 || row >= list_->rowCount())
        return std::nullopt;
    return list_->keyAt(row);
}

bool DataGrid::setCurrentKey(qint64 key)
{
    if (!list_)
        return false;
    const int row = list_->rowOfKey(key);
    if (row >= 0) {
        pendingKey_.reset();
        setCurrentRow(row);
        return true;
    }
    if (list_->complete())
        return false;
    pendingKey_ = key;
    return true;
}

bool DataGrid::locate(const QString& field, const QVariant& value, db::LocateOptions options)
{
    if (list_) {
        const std::optional<qint64> key = list_->findKey(field, value, options);
        return key && setCurrentKey(*key);
    }
    db::ResultSet rs = model_->resultSet();
    if (!rs.locate(field, value, options))
        return false;
    setCurrentRow(rs.position());
    return true;
}

// Rows were replaced under the view (the keys arrived, or a new statement):
// the cursor goes to its key's row, or to `keepKey`'s, or stays at its index.
void DataGrid::resetRows(std::optional<qint64> keepKey, bool signalAlways)
{
    const int before = currentRow();
    const int scroll = verticalScrollBar()->value();
    reloading_ = true;
    model_->resetRows();
    computeFooter();
    const int rows = model_->rowCount();
    int row = -1;
    if (keepKey && list_) {
        row = list_->rowOfKey(*keepKey);
        if (row < 0 && !list_->complete())
            pendingKey_ = keepKey;
    }
    if (row < 0)
        row = rows == 0 ? -1 : (signalAlways ? 0 : std::clamp(before, 0, rows - 1));
    setCurrentRow(row);
    if (!signalAlways)
        verticalScrollBar()->setValue(scroll);
    if (row >= 0)
        scrollTo(model_->index(row, 0));
    reloading_ = false;

    const std::optional<qint64> key = currentKey();
    const int now = currentRow();
    if (signalAlways ? (now >= 0 || lastRow_ >= 0) : (key != lastKey_ || (now < 0) != (lastRow_ < 0))) {
        lastRow_ = now;
        lastKey_ = key;
        emit currentRowChanged(now);
    } else {
        lastRow_ = now;
    }
}

void DataGrid::listRowsReset()
{
    if (reloading_)
        return; // setStatement or refresh resets afterwards
    std::optional<qint64> keep = pendingKey_ ? pendingKey_ : currentKey();
    pendingKey_.reset();
    resetRows(keep, false);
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
        lastKey_ = currentKey();
        pendingKey_.reset(); // the user moved on
        emit currentRowChanged(row);
    }
}

void DataGrid::sortByColumn(int column)
{
    if (!list_ || column < 0 || column >= model_->columns().size())
        return;
    const QString field = model_->columns()[column].field;
    if (list_->columnIndex(field) < 0)
        return;
    db::ListStatement s = list_->statement();
    const bool same = s.sortColumn.compare(field, Qt::CaseInsensitive) == 0;
    s.sortDescending = same && !s.sortDescending;
    s.sortColumn = field;
    s.sortIsText = isTextColumn(field, list_->rowCount() > 0 ? list_->value(0, field) : QVariant());
    const std::optional<qint64> keep = currentKey();
    const db::ListStatement old = list_->statement();
    reloading_ = true;
    try {
        list_->setStatement(std::move(s));
    } catch (const std::exception&) {
        // The old order stays when the new one cannot be read.
        try {
            list_->setStatement(old);
        } catch (const std::exception&) {
        }
    }
    reloading_ = false;
    showSortIndicator();
    resetRows(keep, true);
}

void DataGrid::showSortIndicator()
{
    const QString sort = list_ ? list_->statement().sortColumn : QString();
    const int column = sort.isEmpty() ? -1 : model_->columnOf(sort);
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        horizontalHeader()->setSortIndicator(column, list_->statement().sortDescending ? Qt::DescendingOrder
                                                                                         : Qt::AscendingOrder);
    mirrorSortIndicator();
}

QString DataGrid::displayText(int row, int column) const
{
    return model_->displayText(row, column);
}

QString DataGrid::displayText(int row, const QString& field) const
{
    const int column = model_->columnOf(field);
    return column >= 0 ? displayText(row, column) : db::value::toText(value(row, field));
}

QList<int> DataGrid::shownColumns() const
{
    QList<int> shown;
    const QList<GridColumn>& defs = model_->columns();
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int c = horizontalHeader()->logicalIndex(visual);
        if (defs[c].visible)
            shown << c;
    }
    return shown;
}

QList<ExportColumn> DataGrid::exportColumns() const
{
    QList<ExportColumn> columns;
    for (int c : shownColumns())
        columns.append({model_->columns()[c].caption, model_->columns()[c].displayFormat});
    return columns;
}

namespace {

// The rows of a grid as an export reads them: the visible columns' values
// of one row at a time, so a paged list only holds the pages it caches.
class GridExportRows final : public ExportRows {
public:
    GridExportRows(const DataGridModel& model, QList<int> columns) : model_(model), columns_(std::move(columns)) {}

    qint64 rowCount() override { return model_.rowCount(); }

    QVariantList row(qint64 index) override
    {
        QVariantList values;
        values.reserve(columns_.size());
        for (int c : columns_)
            values << model_.value(static_cast<int>(index), c);
        return values;
    }

private:
    const DataGridModel& model_;
    QList<int> columns_;
};

} // namespace

std::unique_ptr<ExportRows> DataGrid::exportRows()
{
    waitUntilLoaded();
    return std::make_unique<GridExportRows>(*model_, shownColumns());
}

ExportTable DataGrid::exportTable() const
{
    if (list_)
        list_->waitUntilComplete();
    ExportTable table;
    const QList<int> shown = shownColumns();
    table.columns = exportColumns();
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

// A sum read as an amount: a whole one under a plain column shows as a count.
QString formatSum(const Currency& sum, const QString& displayFormat)
{
    if (displayFormat.isEmpty() && sum.raw() % Currency::Scale == 0)
        return formatCell(QVariant::fromValue(qint64(sum.raw() / Currency::Scale)), displayFormat);
    return formatCell(QVariant::fromValue(sum), displayFormat);
}

} // namespace

void DataGrid::computeFooter()
{
    footer_->texts.clear();
    if (list_) {
        // A paged list's totals come from its aggregate statement, once in.
        const db::PagedList::Totals& totals = list_->totals();
        for (const FooterSummary& s : summaries_) {
            const int column = model_->columnOf(s.field);
            if (column < 0 || !list_->totalsReady())
                continue;
            if (s.kind == SummaryKind::Count) {
                footer_->texts[column] = formatCell(QVariant::fromValue(totals.count), QString());
                continue;
            }
            const QStringList& sums = list_->statement().sums;
            qsizetype sum = -1;
            for (qsizetype i = 0; i < sums.size() && sum < 0; ++i) {
                if (sums[i].compare(s.field, Qt::CaseInsensitive) == 0)
                    sum = i;
            }
            if (sum >= 0 && sum < totals.sums.size())
                footer_->texts[column] = formatSum(totals.sums[sum], model_->columns()[column].displayFormat);
        }
        footer_->update();
        return;
    }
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
    if (footer_ && !footer_->isHidden()) {
        const int height = fontMetrics().height() + 8;
        const QMargins m = viewportMargins();
        if (m.bottom() != height)
            setViewportMargins(m.left(), m.top(), m.right(), height);
        const QRect view = viewport()->geometry();
        footer_->setGeometry(frameWidth(), view.bottom() + 1, width() - 2 * frameWidth(), height);
        footer_->raise();
    }
    placeFixedBand();
}

void DataGrid::setFixedColumns(int count)
{
    count = std::max(0, count);
    if (count == fixedCount_)
        return;
    if (fixedCount_ == 0)
        plainScrollMode_ = horizontalScrollMode();
    fixedCount_ = count;
    if (count == 0) {
        delete fixed_;
        fixed_ = nullptr;
        setHorizontalScrollMode(plainScrollMode_);
        footer_->update();
        return;
    }
    // Columns pass under the band a pixel at a time, never in jumps of a
    // whole column that would leave one half hidden under it.
    setHorizontalScrollMode(ScrollPerPixel);
    if (!fixed_) {
        fixed_ = new FixedBandView(this);
        QScrollBar* rows = verticalScrollBar();
        QScrollBar* bandRows = fixed_->verticalScrollBar();
        connect(rows, &QScrollBar::valueChanged, bandRows, &QScrollBar::setValue);
        connect(bandRows, &QScrollBar::valueChanged, rows, &QScrollBar::setValue);
        // Either view may learn of new rows first: the band follows the grid.
        auto followRows = [rows, bandRows] { bandRows->setValue(rows->value()); };
        connect(rows, &QScrollBar::rangeChanged, fixed_, followRows);
        connect(bandRows, &QScrollBar::rangeChanged, fixed_, followRows);
        connect(verticalHeader(), &QHeaderView::sectionResized, fixed_,
                [this](int row, int, int size) { fixed_->setRowHeight(row, size); });
        // Widths go both ways: a fixed column is resized by its title in the band.
        connect(horizontalHeader(), &QHeaderView::sectionResized, fixed_, [this](int column, int, int size) {
            if (fixed_->columnWidth(column) != size)
                fixed_->setColumnWidth(column, size);
            placeFixedBand();
        });
        connect(fixed_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            // Hiding a section resizes it to nothing first: not a user's resize.
            if (size > 0 && columnWidth(column) != size && bandColumns().contains(column))
                setColumnWidth(column, size);
        });
        connect(horizontalHeader(), &QHeaderView::sectionMoved, fixed_, [this] { layoutFixedBand(); });
        connect(horizontalHeader(), &QHeaderView::sectionCountChanged, fixed_, [this] { layoutFixedBand(); });
        connect(fixed_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortByColumn);
        for (auto signal : {&QAbstractItemView::pressed, &QAbstractItemView::clicked,
                            &QAbstractItemView::doubleClicked, &QAbstractItemView::activated})
            connect(fixed_, signal, this, signal);
        fixed_->show();
    }
    layoutFixedBand();
}

QList<int> DataGrid::bandColumns() const
{
    QList<int> band;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count() && band.size() < fixedCount_; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical))
            band << logical;
    }
    return band;
}

int DataGrid::bandWidth(const QList<int>& band) const
{
    int width = 0;
    for (int c : band)
        width += columnWidth(c);
    return width;
}

// The band shows the grid's first columns in the grid's order and widths;
// every other column is hidden in it.
void DataGrid::layoutFixedBand()
{
    if (!fixed_)
        return;
    const QList<int> band = bandColumns();
    for (int c = 0; c < model_->columnCount(); ++c) {
        fixed_->setColumnHidden(c, !band.contains(c));
        if (band.contains(c))
            fixed_->setColumnWidth(c, columnWidth(c));
    }
    QHeaderView* header = fixed_->horizontalHeader();
    for (int i = 0; i < band.size(); ++i) {
        const int from = header->visualIndex(band[i]);
        if (from != i)
            header->moveSection(from, i);
    }
    fixed_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    mirrorSortIndicator();
    placeFixedBand();
    footer_->update();
}

// Over the grid's header and rows, from the left edge of the rows.
void DataGrid::placeFixedBand()
{
    if (!fixed_)
        return;
    const QRect view = viewport()->geometry();
    const int top = horizontalHeader()->isHidden() ? view.top() : view.top() - horizontalHeader()->height();
    const QRect place(view.left(), top, std::min(bandWidth(bandColumns()), view.width()), view.bottom() + 1 - top);
    fixed_->horizontalHeader()->setVisible(!horizontalHeader()->isHidden());
    if (fixed_->geometry() != place)
        fixed_->setGeometry(place);
    if (fixed_->horizontalHeader()->height() != horizontalHeader()->height())
        fixed_->updateGeometries();
    fixed_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    fixed_->raise();
}

void DataGrid::mirrorSortIndicator()
{
    if (!fixed_)
        return;
    QHeaderView* band = fixed_->horizontalHeader();
    band->setSortIndicatorShown(horizontalHeader()->isSortIndicatorShown());
    band->setSortIndicator(horizontalHeader()->sortIndicatorSection(), horizontalHeader()->sortIndicatorOrder());
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!fixed_ || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    const int across = bar->value();
    QTableView::scrollTo(index, hint);
    const QList<int> band = bandColumns();
    if (band.contains(index.column())) {
        bar->setValue(across);
        return;
    }
    const int under = bandWidth(band) - columnViewportPosition(index.column());
    if (under > 0)
        bar->setValue(bar->value() - under);
}

} // namespace kx::widgets
