/*
 * Shows a flat result set as a tree with a footer of counts and sums. setResultSet() keeps a copy
 * of the rows, indexes them by key and builds one line of items per row under its parent's item.
 * Each item remembers its row number, which leads from the cursor back to the stored values. The
 * footer labels are separate widgets that placeFooter() aligns with the header. Columns and key
 * fields must be set before the rows, since the items are built from them.
 */
#include "widgets/TreeGrid.h"

#include "data/GridExport.h"
#include "text/Currency.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kx::widgets {

namespace {

constexpr int RowRole = Qt::UserRole + 1;

// Null counts as zero, so a blank cell does not disturb a sum.
Currency amountOf(const QVariant& v)
{
    return db::value::isNull(v) ? Currency() : db::value::toCurrency(v);
}

} // namespace

TreeGrid::TreeGrid(QWidget* parent) : QWidget(parent), view_(new QTreeView(this)), model_(new QStandardItemModel(this))
{
    view_->setObjectName(QStringLiteral("treeView"));
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setAlternatingRowColors(true);
    view_->setUniformRowHeights(true);
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("treeFooter"));
    footer_->setFixedHeight(fontMetrics().height() + 6);
    footer_->setAutoFillBackground(true);
    footer_->setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    // The selection model exists only since setModel() above; setting another model later would
    // replace it and lose this connection.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit currentRowChanged(); });
    // The footer's texts stand under their columns wherever these move.
    connect(view_->header(), &QHeaderView::sectionResized, this, &TreeGrid::placeFooter);
    connect(view_->header(), &QHeaderView::geometriesChanged, this, &TreeGrid::placeFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TreeGrid::placeFooter);
}

void TreeGrid::placeFooter()
{
    // Section positions are relative to the viewport, so its offset inside the view is added. The
    // width leaves a gap of 4 pixels and stops at zero: a section 3 wide would otherwise give -1.
    const int offset = view_->viewport()->x();
    for (int i = 0; i < footerLabels_.size(); ++i) {
        QHeaderView* header = view_->header();
        footerLabels_[i]->setGeometry(offset + header->sectionViewportPosition(i), 0,
                                      std::max(0, header->sectionSize(i) - 4), footer_->height());
    }
}

void TreeGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFooter();
}

void TreeGrid::setColumns(const QList<GridColumn>& columns)
{
    columns_ = columns;
    QStringList captions;
    for (const GridColumn& c : columns)
        captions << c.caption;
    // This also gives the model its columns; hiding a column below has no effect before the header
    // has that section.
    model_->setHorizontalHeaderLabels(captions);
    for (QLabel* l : footerLabels_)
        delete l;
    footerLabels_.clear();
    for (int i = 0; i < columns.size(); ++i) {
        // New labels are empty until updateFooter() runs, which setFooterSummaries() and
        // setResultSet() both do.
        auto* label = new QLabel(footer_);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        footerLabels_ << label;
        view_->setColumnHidden(i, !columns[i].visible);
        label->setVisible(columns[i].visible);
    }
}

void TreeGrid::setKeyFields(const QString& key, const QString& parent)
{
    keyField_ = key;
    parentField_ = parent;
}

void TreeGrid::setFooterSummaries(const QList<FooterSummary>& summaries)
{
    summaries_ = summaries;
    updateFooter();
}

int TreeGrid::columnOf(const QString& field) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Needs at least one column, because each row is represented by its first item.
void TreeGrid::setResultSet(const db::ResultSet& rows, const std::optional<QString>& keepKey)
{
    // Clearing and refilling move the cursor several times; muting the selection model leaves the
    // one signal emitted at the end.
    const QSignalBlocker quiet(view_->selectionModel());
    // Removing rows keeps the header labels, which clear() would drop. It also deletes the items,
    // so the pointers in itemOfKey_ are dead until that hash is emptied below.
    model_->removeRows(0, model_->rowCount());
    rows_ = rows;
    rowOfKey_.clear();
    itemOfKey_.clear();
    // A repeated key overwrites the earlier entry, so children hang under the last row that has
    // it.
    for (int r = 0; r < rows.rowCount(); ++r)
        rowOfKey_.insert(db::value::toText(rows.valueAt(r, keyField_)), r);
    // Parents first: a row is placed once its parent's item exists; a
    // parent that is no key (or a loop) makes it a root.
    QList<QStandardItem*> firstItems(rows.rowCount(), nullptr);
    // Rows whose parents are being placed: meeting one again closes a loop.
    QList<bool> placing(rows.rowCount(), false);
    // Makes one item per column, with an empty cell where the result set lacks the field.
    auto rowItems = [&](int r) {
        QList<QStandardItem*> items;
        for (const GridColumn& c : columns_) {
            const QVariant v = rows.hasColumn(c.field) ? rows.valueAt(r, c.field) : QVariant();
            auto* item = new QStandardItem(formatCell(v, c.displayFormat));
            item->setData(r, RowRole);
            if (isNumericCell(v))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        return items;
    };
    // Returns the row's first item, building its ancestors first by recursion. If A names B as
    // parent and B names A, placing A marks it and goes to B; B finds A marked and becomes a root,
    // and A then hangs under B.
    std::function<QStandardItem*(int)> place = [&](int r) -> QStandardItem* {
        if (firstItems[r])
            return firstItems[r];
        const QString parent = db::value::toText(rows.valueAt(r, parentField_));
        const QString key = db::value::toText(rows.valueAt(r, keyField_));
        QStandardItem* parentItem = nullptr;
        // A row that names itself as parent is a root as well.
        if (parent != key && rowOfKey_.contains(parent) && !placing[rowOfKey_.value(parent)]) {
            placing[r] = true;
            parentItem = place(rowOfKey_.value(parent));
            placing[r] = false;
        }
        const QList<QStandardItem*> items = rowItems(r);
        if (parentItem)
            parentItem->appendRow(items);
        else
            model_->appendRow(items);
        firstItems[r] = items.first();
        itemOfKey_.insert(key, items.first());
        return items.first();
    };
    // Siblings follow row order, except that a child pulls its parent forward: for a child of C,
    // then B, then C, the roots come out as C, B.
    for (int r = 0; r < rows.rowCount(); ++r)
        place(r);
    view_->expandAll();
    for (int c = 0; c < columns_.size(); ++c)
        view_->setColumnHidden(c, !columns_[c].visible);
    updateFooter();
    placeFooter();
    // An absent or unknown key falls back to the first root; without rows there is no current row.
    if (!(keepKey && setCurrentKey(*keepKey)) && model_->rowCount() > 0)
        view_->setCurrentIndex(model_->index(0, 0));
    // The blocker mutes only the selection model, so the grid's own signal still goes out, after
    // rows, footer and cursor are all in place.
    emit currentRowChanged();
}

std::optional<QString> TreeGrid::currentKey() const
{
    const QModelIndex index = view_->currentIndex();
    if (!index.isValid())
        return std::nullopt;
    // The index's own row counts only within its parent, so the row number in the result set comes
    // from the item's data.
    const int row = index.siblingAtColumn(0).data(RowRole).toInt();
    return db::value::toText(rows_.valueAt(row, keyField_));
}

QVariant TreeGrid::currentValue(const QString& field) const
{
    const std::optional<QString> key = currentKey();
    return key ? rows_.valueAt(rowOfKey_.value(*key), field) : QVariant();
}

// Returns false and leaves the cursor alone for an unknown key. Called from outside, a move to
// another row also emits currentRowChanged.
bool TreeGrid::setCurrentKey(const QString& key)
{
    QStandardItem* item = itemOfKey_.value(key);
    if (!item)
        return false;
    view_->setCurrentIndex(item->index());
    view_->scrollTo(item->index());
    return true;
}

QString TreeGrid::displayText(const QString& key, const QString& field) const
{
    const int column = columnOf(field);
    if (column < 0 || !rowOfKey_.contains(key))
        return {};
    const GridColumn& c = columns_[column];
    // Formats the stored value the same way as the cell was built, so the text matches without
    // searching the tree.
    return formatCell(rows_.valueAt(rowOfKey_.value(key), c.field), c.displayFormat);
}

QString TreeGrid::footerText(const QString& field) const
{
    const int column = columnOf(field);
    // value() yields null for column -1, so an unknown field gives an empty text.
    return footerLabels_.value(column) ? footerLabels_[column]->text() : QString();
}

void TreeGrid::updateFooter()
{
    // Clearing all labels first empties columns whose summary is gone.
    for (QLabel* l : footerLabels_)
        l->clear();
    for (const FooterSummary& s : summaries_) {
        const int i = columnOf(s.field);
        if (i < 0)
            continue;
        if (s.kind == SummaryKind::Count) {
            footerLabels_[i]->setText(QString::number(rows_.rowCount()));
            continue;
        }
        // Sums run over all rows at any depth, parents included: a parent with 100 and children
        // with 60 and 40 give 200. Any kind other than Count is summed.
        Currency sum;
        for (int r = 0; r < rows_.rowCount(); ++r)
            sum += amountOf(rows_.valueAt(r, columns_[i].field));
        footerLabels_[i]->setText(formatCell(QVariant::fromValue(sum), columns_[i].displayFormat));
    }
}

} // namespace kx::widgets
