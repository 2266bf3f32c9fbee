/*
 * Drives an order dialog: it lists the orders of a selection and keeps the boxes, goods lines and
 * payments in step with the current row. selectList stores the selection, reloadOrders fills the
 * order grid, showCurrentOrder reads that order into the boxes, and reloadLines and reloadPayments
 * then load its details by the code just shown. orderRow_ and lineRow_ keep the values last read,
 * and the same values later tell whether a box was edited. The control pointers in c_ and the
 * bound boxes are null after construction, so they must be set before the window is shown or a
 * list is loaded.
 */
#include "orders/OrderEntryWindow.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "db/BackgroundRead.h"
#include "orders/BoundBoxes.h"
#include "orders/SalesOrderStore.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"
#include "widgets/ChooserBox.h"
#include "widgets/DateBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace kx::orders {

namespace {

QString name(const char* column) { return QLatin1String(column); }

} // namespace

// Reads row 0 only. An empty result and an unknown column both give a null value, so the show
// methods can use one path for a found order and for none.
QVariant rowValue(const db::ResultSet& rs, const QString& column)
{
    return rs.isEmpty() || !rs.hasColumn(column) ? QVariant() : rs.valueAt(0, column);
}

QString quantityText(const QVariant& stored)
{
    // Null gives an empty text, which keeps "no quantity" apart from a stored 0.
    if (db::value::isNull(stored))
        return {};
    QString text = db::value::toCurrency(stored).toString(4);
    // Zeros are cut only behind a decimal point: "12.5000" becomes "12.5" and "100.0000" first
    // "100." and then "100". Without this test a plain "100" would shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString datePart(const QString& text)
{
    // A text without a space comes back whole. One that starts with a space has an empty first
    // section, and then the full text is returned rather than nothing.
    const QString part = text.section(QLatin1Char(' '), 0, 0);
    return part.isEmpty() ? text : part;
}

OrderEntryWindow::OrderEntryWindow(QWidget* parent, OrderStore& store, OrderEntryKind kind)
    : QDialog(parent), store_(store), kind_(std::move(kind))
{
    // Creates a timer owned by the window and leaves it stopped. The two 50 ms timers are
    // single-shot, so restarting one while it is pending merges quick row changes into one
    // database read; the clock repeats every second.
    auto timer = [this](const char* name, int interval, bool single, void (OrderEntryWindow::*slot)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setSingleShot(single);
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    orderTimer_ = timer("orderTimer", 50, true, &OrderEntryWindow::showCurrentOrder);
    lineTimer_ = timer("lineTimer", 50, true, &OrderEntryWindow::showCurrentLine);
    clockTimer_ = timer("clockTimer", 1000, false, &OrderEntryWindow::showServerTime);
    refresh_ = new db::BackgroundRead(db::mainConnection().get(), this);
}

OrderEntryWindow::~OrderEntryWindow() = default;

void OrderEntryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They skip the setup below, which would otherwise query rights and drop-down values
    // again.
    if (event->spontaneous())
        return;
    applyRights();
    fillDropDowns();
    clockTimer_->start();
    // The first timeout comes a second after the start, so the time is shown once by hand.
    showServerTime();
}

void OrderEntryWindow::showServerTime()
{
    c_.clock->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

void OrderEntryWindow::refill(QComboBox* box, const QStringList& values)
{
    // The box keeps its text; an empty value is an entry of its own.
    const QString text = box->currentText();
    // clear and addItems change the current text on the way. With the box's signals blocked, its
    // listeners don't take this refill for an input of the user.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(values);
    box->setCurrentText(text);
}

void OrderEntryWindow::showForRight(const char* right, std::initializer_list<QWidget*> widgets)
{
    // The right is looked up once per call. Widgets are hidden as well as shown, so a repeated
    // call follows the right as it is then.
    const bool visible = session().hasRight(QString::fromLatin1(right));
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

void OrderEntryWindow::fillDropDowns()
{
    refill(c_.carrierBox, store_.carriers());
    refill(c_.paymentModeBox, store_.waysOfPayment());
}

// ---------------------------------------------------------------- showing

void OrderEntryWindow::selectList(const OrderSelection& selection)
{
    // The selection has to be stored first, because reloadOrders takes it from selection_ and not
    // from an argument.
    selection_ = selection;
    reloadOrders();
}

void OrderEntryWindow::searchClick()
{
    const QString text = c_.searchBox->text();
    // An empty search box goes back to the default selection instead of searching for an empty
    // text. The text is passed on as typed, with its spaces.
    if (text.isEmpty()) {
        selectList({});
        return;
    }
    const auto kind = c_.logisticsNumberRadio->isChecked() ? OrderSelection::Kind::LogisticsNumber
                                                                           : OrderSelection::Kind::ShortName;
    selectList({kind, text});
}

// Runs the stored selection again; `id` is the order to stand on afterwards. Callers that change
// an order pass its ID so that the list doesn't lose the user's place.
void OrderEntryWindow::reloadOrders(std::optional<qint64> id)
{
    try {
        c_.orderGrid->setStatement(store_.connection(), listStatement(selection_), id);
    } catch (const db::DbError&) {
        // A date or search text the database cannot read gives an empty
        // list, without a message.
        using Kind = OrderSelection::Kind;
        const bool quiet = selection_.kind == Kind::DateRange || selection_.kind == Kind::ShortName ||
                           selection_.kind == Kind::LogisticsNumber;
        if (!quiet)
            throw;
        // The grid gets the empty list, but selection_ keeps the failed one, so the next reload
        // tries it again. Other kinds of selection hold no typed text, and their errors go on to
        // the caller.
        c_.orderGrid->setStatement(store_.connection(), listStatement({OrderSelection::Kind::Nothing}));
    }
    // An empty list signals no row change: the panels are emptied here.
    if (c_.orderGrid->rowCount() == 0)
        showCurrentOrder();
}

std::optional<qint64> OrderEntryWindow::currentOrderId() const
{
    return c_.orderGrid->currentKey();
}

QString OrderEntryWindow::currentOrderCode() const
{
    // Taken from the box, not from orderRow_. The detail reads depend on it, so the box must be
    // filled before reloadLines or reloadPayments runs.
    return c_.orderCode->text();
}

namespace {

std::optional<qint64> currentId(const widgets::DataGrid& grid)
{
    // A negative row means that the grid has no current row; the ID column isn't read then.
    const int row = grid.currentRow();
    if (row < 0)
        return std::nullopt;
    return db::value::toInt64(grid.value(row, QStringLiteral("ID")));
}

} // namespace

std::optional<qint64> OrderEntryWindow::currentLineId() const
{
    return currentId(*c_.lineGrid);
}

std::optional<qint64> OrderEntryWindow::currentPaymentId() const
{
    return currentId(*c_.paymentGrid);
}

// Fills the order panel from the current row and then its details. It runs from the timer or
// directly, for instance when the list is empty.
void OrderEntryWindow::showCurrentOrder()
{
    // A direct call makes a pending timeout needless; left running, it would read the same order a
    // second time.
    orderTimer_->stop();
    const std::optional<qint64> id = currentOrderId();
    // One read gives the order's columns and those of its customer or
    // supplier.
    try {
        orderRow_ = id ? orderListRow(*id) : db::ResultSet();
    } catch (const db::DbError&) {
        // A failed read counts as no order: the boxes are emptied and the details cleared below,
        // so nothing of the previous order stays on screen.
        orderRow_ = db::ResultSet();
    }
    c_.orderCode->setText(db::value::toText(rowValue(orderRow_, name(store_.tables().code))));
    c_.partyCode->setText(db::value::toText(rowValue(orderRow_, name(store_.tables().party))));
    c_.partyChooser->setText(db::value::toText(rowValue(orderRow_, kind_.partyNameColumn)));
    // The ID is shown only when its row was really read. An order that is listed but gone by now
    // leaves the box empty.
    c_.orderId->setText(id && !orderRow_.isEmpty() ? QString::number(*id) : QString());
    orderBoxes_->show([this](const QString& column) { return rowValue(orderRow_, column); });
    orderShown(orderRow_);
    if (orderRow_.isEmpty()) {
        clearDetails();
        return;
    }
    reloadLines();
    reloadPayments();
}

// Empties the line and payment panels without a database read. lineRow_ is reset with the boxes,
// since linePlainChanged compares the two and would otherwise report an edit.
void OrderEntryWindow::clearDetails()
{
    c_.lineGrid->setResultSet({});
    c_.paymentGrid->setResultSet({});
    lineRow_ = db::ResultSet();
    for (QLineEdit* box : {c_.productCode, c_.quantity, c_.fileCost})
        box->clear();
    c_.productChooser->clear();
    if (c_.fileCostLabel)
        c_.fileCostLabel->clear();
    clearLineExtras();
    lineBoxes_->clear();
    paymentBoxes_->clear();
}

void OrderEntryWindow::reloadLines(std::optional<qint64> id)
{
    db::ResultSet lines;
    try {
        lines = lineView(currentOrderCode());
    } catch (const db::DbError&) {
        // A failing read leaves the grid empty.
    }
    c_.lineGrid->setResultSet(lines);
    // The row can be located only after the new result is in the grid.
    if (id)
        c_.lineGrid->locate(QStringLiteral("ID"), *id);
    if (c_.lineGrid->rowCount() == 0)
        showCurrentLine();
}

void OrderEntryWindow::reloadPayments(std::optional<qint64> id)
{
    db::ResultSet payments;
    try {
        payments = store_.payments(currentOrderCode());
    } catch (const db::DbError&) {
    }
    c_.paymentGrid->setResultSet(payments);
    if (id)
        c_.paymentGrid->locate(QStringLiteral("ID"), *id);
    // Called for every result, not just an empty one as with the lines: the payment boxes are
    // filled from the grid itself, so this costs no query.
    showCurrentPayment();
}

void OrderEntryWindow::showCurrentLine()
{
    lineTimer_->stop();
    const std::optional<qint64> id = currentLineId();
    // Reset before the reads, so a failed line read leaves an empty row. If only the product
    // lookup fails, the line's own values still appear and just the product name and file cost are
    // blank.
    lineRow_ = db::ResultSet();
    std::optional<ProductFacts> facts;
    try {
        if (id)
            lineRow_ = store_.lineRow(*id);
        if (!lineRow_.isEmpty())
            facts = store_.product(db::value::toText(rowValue(lineRow_, name(store_.tables().lineProduct))));
    } catch (const db::DbError&) {
        // Showing a line is best effort; the grid still lists it.
    }
    c_.productCode->setText(db::value::toText(rowValue(lineRow_, name(store_.tables().lineProduct))));
    c_.quantity->setText(quantityText(rowValue(lineRow_, name(store_.tables().quantity))));
    c_.productChooser->setText(facts ? facts->name : QString());
    showFileCost(facts ? facts->fileCost : QVariant());
    lineShown(lineRow_);
    lineBoxes_->show([this](const QString& column) { return rowValue(lineRow_, column); });
}

void OrderEntryWindow::showCurrentPayment()
{
    const int row = c_.paymentGrid->currentRow();
    // Row -1 gives null for every column, which empties the boxes through the same path that fills
    // them.
    paymentBoxes_->show([this, row](const QString& column) {
        return row < 0 ? QVariant() : c_.paymentGrid->value(row, column);
    });
}

void OrderEntryWindow::showFileCost(const QVariant& cost)
{
    // The box takes the cost with four decimals and the optional label takes the display form. A
    // missing cost leaves both empty, not 0.
    c_.fileCost->setText(db::value::isNull(cost) ? QString() : db::value::toCurrency(cost).toString(4));
    if (c_.fileCostLabel)
        c_.fileCostLabel->setText(db::value::isNull(cost) ? QString()
                                                          : db::value::toCurrency(cost).toDisplayString());
}

// ------------------------------------------------------------ edit modes

bool OrderEntryWindow::orderPlainChanged() const
{
    // Compares the boxes with the row they were filled from, using the same conversion. The
    // chooser's name isn't compared; the party code beside it decides.
    return c_.orderCode->text() != db::value::toText(rowValue(orderRow_, name(store_.tables().code))) ||
           c_.partyCode->text() != db::value::toText(rowValue(orderRow_, name(store_.tables().party)));
}

bool OrderEntryWindow::linePlainChanged() const
{
    // The stored quantity goes through quantityText as it did for display: a stored 12.5 matches
    // "12.5". The comparison is by text, so "12.50" typed over it counts as a change.
    return c_.productCode->text() != db::value::toText(rowValue(lineRow_, name(store_.tables().lineProduct))) ||
           c_.quantity->text() != quantityText(rowValue(lineRow_, name(store_.tables().quantity))) || lineExtrasChanged();
}

// Ends an order edit and enables the order code and the party chooser as well. Leaving the order
// level through levels_.leave() alone would skip these two.
void OrderEntryWindow::leaveOrderLevel()
{
    levels_.leave();
    c_.orderCode->setEnabled(true);
    c_.partyChooser->setEnabled(true);
}

void OrderEntryWindow::leaveLevel()
{
    if (levels_.isEditing(Level::Order))
        leaveOrderLevel();
    else
        levels_.leave();
}

bool OrderEntryWindow::askDiscard(bool changed)
{
    // True means go on. The question appears only when there is something to lose.
    return !changed || confirm(QStringLiteral("放弃保存数据吗?"));
}

void OrderEntryWindow::setTotalsStale(bool stale)
{
    // Stale totals show the kind's refresh caption in the normal colour, fresh ones show "刷新完毕" in
    // red. The normal colour comes from the application's palette because the button's own one may
    // already be red.
    c_.refreshButton->setText(stale ? kind_.refreshCaption : QStringLiteral("刷新完毕"));
    QPalette palette = c_.refreshButton->palette();
    palette.setColor(QPalette::ButtonText,
                     stale ? QApplication::palette(c_.refreshButton).color(QPalette::ButtonText) : Qt::red);
    c_.refreshButton->setPalette(palette);
}

void OrderEntryWindow::info(const QString& text) const
{
    ui::dialogs().information(QStringLiteral("提示框"), text);
}

bool OrderEntryWindow::confirm(const QString& text) const
{
    return ui::dialogs().okCancel(QStringLiteral("确认框"), text);
}

void OrderEntryWindow::reject()
{
    // Esc and closing the window also arrive here through QDialog. A level that is inserting
    // counts as changed even when nothing was typed, and answering no keeps both the window and
    // the edit.
    if (levels_.editing()) {
        const bool changed = levels_.isEditing(Level::Order)
                                 ? levels_.inserting(Level::Order) || orderBoxes_->edited() || orderPlainChanged()
                             : levels_.isEditing(Level::Line)
                                 ? levels_.inserting(Level::Line) || lineBoxes_->edited() || linePlainChanged()
                                 : levels_.inserting(Level::Receipt) || paymentBoxes_->edited();
        if (!askDiscard(changed))
            return;
        leaveLevel();
    }
    // The background read is a child of this window, so closing waits for a running refresh to
    // finish. The call blocks until then.
    if (refreshRunning())
        refresh_->wait();
    QDialog::reject();
}

bool OrderEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto isPartOf = [watched](QComboBox* combo) {
            // In an editable combo box the click lands on the inner line edit, so both objects
            // have to match. Other combo boxes have no line edit.
            return watched == combo || (combo->lineEdit() && watched == combo->lineEdit());
        };
        if (isPartOf(c_.statusBox) && c_.statusBox->isEnabled())
            c_.statusBox->setCurrentText(endedState());
        else if (isPartOf(c_.sendStatusBox) && c_.sendStatusBox->isEnabled())
            c_.sendStatusBox->setCurrentText(sentState());
        // The search box and the drop-down search reset the list.
        else if (watched == c_.searchBox) {
            c_.searchBox->clear();
            selectList({});
        } else if (isPartOf(c_.listSearch)) {
            c_.listSearch->setCurrentText(QString());
            selectList({});
        }
    }
    // The double-click isn't consumed; the widget still handles it after the text was set here.
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------ the report header

QString OrderEntryWindow::headerTextSetting() const
{
    return IniReadString(session().settingsPath, QStringLiteral("TaiTou"), kind_.headerKey);
}

void OrderEntryWindow::headerToggled(bool checked)
{
    c_.headerPanel->setVisible(checked);
    // The text is read again at each opening, so typing that was cancelled earlier doesn't come
    // back.
    if (checked)
        c_.headerText->setText(headerTextSetting());
}

void OrderEntryWindow::HeaderSaveClick()
{
    // A failed write is not reported: the box shows what the file holds.
    IniWriteString(session().settingsPath, QStringLiteral("TaiTou"), kind_.headerKey, c_.headerText->text());
    c_.headerText->setText(headerTextSetting());
    info(QStringLiteral("已成功保存到配置文件!"));
    c_.headerCheck->setChecked(false);
}

void OrderEntryWindow::HeaderCancelClick()
{
    // Nothing is written: the setting stays as it was, and the typed text is replaced when the
    // panel opens next.
    c_.headerCheck->setChecked(false);
}

ReportTotals OrderEntryWindow::reportTotals(const QString& costFooterText) const
{
    // Amounts and ways of payment are collected row by row from the payments on screen, in grid
    // order. The line total is taken from the grid's footer, so the report agrees with what the
    // window shows.
    QList<Currency> amounts;
    QStringList ways;
    const QString money = QLatin1String(store_.tables().money);
    const QString way = QLatin1String(store_.tables().wayOfPayment);
    for (int r = 0; r < c_.paymentGrid->rowCount(); ++r) {
        amounts << db::value::toCurrency(c_.paymentGrid->value(r, money));
        ways << db::value::toText(c_.paymentGrid->value(r, way));
    }
    return computeReportTotals(c_.lineGrid->footerText(QStringLiteral("jine")), costFooterText, amounts, ways);
}

void OrderEntryWindow::printReport(const std::function<void(QPagedPaintDevice&)>& paint,
                                   const std::function<void()>& printed)
{
    if (c_.orderCode->text().isEmpty()) {
        info(kind_.reportMissing);
        return;
    }
    // Declared before the preview, which keeps a pointer to it; the preview is thus destroyed
    // first.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(kind_.reportTitle);
    // Nine tenths of the window, but at least 900 by 700: a window of 1200 by 700 gives 1080 by
    // 700, as 630 is below the minimum.
    preview.resize(std::max(width() * 9 / 10, 900), std::max(height() * 9 / 10, 700));
    // The preview may ask for painting several times, so `paint` must only draw; counting belongs
    // in `printed`. Capturing by reference works because the modal preview ends before this method
    // returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&paint](QPrinter* target) { paint(*target); });
    // The preview closes accepted once it printed: one print run counted.
    if (ui::openModal(preview) != QDialog::Accepted)
        return;
    // Read before `printed` and the reload, which replaces the grid's rows, so the list can return
    // to this order.
    const std::optional<qint64> id = currentOrderId();
    printed();
    reloadOrders(id);
}

} // namespace kx::orders
