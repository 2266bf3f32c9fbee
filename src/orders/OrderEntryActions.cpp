// The order windows' buttons: adding, modifying, saving, cancelling and
// deleting at the three levels, "导出" and the totals refresh.

#include "orders/OrderEntryWindow.h"

#include "data/DataModule1.h"
#include "data/GridExport.h"
#include "db/BackgroundRead.h"
#include "db/RowEditor.h"
#include "orders/BoundBoxes.h"
#include "security/EduceForm1.h"
#include "ui/Dialogs.h"
#include "widgets/ChooserBox.h"

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace kx::orders {

namespace {

const QString NotThere = QStringLiteral("记录不存在,禁止修改!");
const QString NothingToDelete = QStringLiteral("记录不存在,禁止删除!");
const QString ChooseOrder = QStringLiteral("请先选择\"订单\"!");
const QString AskSave = QStringLiteral("确认保存数据吗?");
const QString AskDelete = QStringLiteral("确认删除记录吗?");
const QString Deleted = QStringLiteral("删除记录成功!");
const QString DeleteFailed = QStringLiteral("异常错误,删除记录失败!");
const QString Required = QStringLiteral("请输入必填项目(天蓝色背景区域)");
const QString CodeExists = QStringLiteral("该订单代码已经存在,请重新输入代码!");

// A DbError from loading or removing the row becomes false, which deleteCurrentRow turns into its
// failure message. Other exceptions pass through.
bool deleteRow(db::Connection& c, const QString& table, qint64 id)
{
    try {
        db::RowEditor row(c, table);
        row.load(id);
        row.remove();
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

// The key of the row a list shows after the current one is deleted.
std::optional<qint64> neighbourKey(const widgets::DataGrid& grid)
{
    const int row = grid.currentRow();
    // The row below is preferred, then the one above. With 3 rows and row 2 current, 3 is out of
    // range and row 1 gives the key; with a single row both fail and the result is empty. The test
    // of row itself matters when nothing is current: from -1, row + 1 would be 0 and would wrongly
    // pick the first row.
    for (const int other : {row + 1, row - 1}) {
        if (row >= 0 && other >= 0 && other < grid.rowCount())
            return db::value::toInt64(grid.value(other, QStringLiteral("ID")));
    }
    return std::nullopt;
}

} // namespace

// ------------------------------------------------------------------ orders

void OrderEntryWindow::OrderAddClick()
{
    // Both detail lists are emptied first, because their rows belong to the order shown until now
    // and the new one has none yet.
    c_.lineGrid->setResultSet({});
    c_.paymentGrid->setResultSet({});
    orderShown({});
    levels_.enter(Level::Order, true);
    c_.orderCode->clear();
    c_.partyChooser->clear();
    c_.partyCode->clear();
    c_.orderId->clear();
    orderRow_ = db::ResultSet();
    orderBoxes_->clear();
    // Focus comes after enter(): Qt ignores setFocus on a disabled widget, and the order panel is
    // disabled until its level is edited.
    c_.orderCode->setFocus();
}

void OrderEntryWindow::OrderModifyClick()
{
    if (c_.orderGrid->rowCount() == 0) {
        info(NotThere);
        return;
    }
    levels_.enter(Level::Order, false);
    c_.orderCode->setEnabled(false); // an order code never changes
}

void OrderEntryWindow::OrderSaveClick()
{
    // Read at the start because leaving the level clears the insert flag, while the value is still
    // needed after the post to decide on finishNewOrder.
    const bool inserting = levels_.inserting(Level::Order);
    // 1. Nothing typed: leave quietly.
    if (!inserting && !orderBoxes_->edited() && !orderPlainChanged()) {
        leaveOrderLevel();
        showCurrentOrder();
        return;
    }
    // A date or amount its column cannot hold is refused before anything
    // is asked, with everything typed left in place.
    if (const QString refusal = orderBoxes_->refusal(); !refusal.isEmpty()) {
        info(refusal);
        return;
    }
    // 2. The question.
    if (!confirm(AskSave)) {
        // Answering no gives up what was typed and shows the current order again. The refusals
        // before and after this question keep the level in edit mode instead, so the entry can be
        // corrected.
        leaveOrderLevel();
        showCurrentOrder();
        return;
    }
    // 3. The customer or supplier.
    if (c_.partyCode->text().isEmpty()) {
        // The test is on the hidden code box, not on the visible name: a name typed without
        // choosing an entry does not fill the code.
        info(Required);
        return;
    }
    // 4. A new code must be new.
    if (inserting && store_.orderCodeExists(c_.orderCode->text())) {
        info(CodeExists);
        return;
    }
    // 5. Post.
    db::RowEditor row(store_.connection(), QLatin1String(store_.tables().orders));
    if (inserting)
        row.append();
    else
        row.edit(*currentOrderId());
    // The bound boxes write their columns first; prepareOrder then gets the same row to complete
    // it before it is posted.
    orderBoxes_->store(row);
    prepareOrder(row);
    qint64 id = 0;
    // Only a unique violation is answered here, and it returns before leaveOrderLevel, so the user
    // can type another code and save again. Other SQL errors go on to the caller.
    try {
        id = db::value::toInt64(row.post());
    } catch (const db::SqlError& e) {
        // Another computer saved the same code after the test above.
        if (!e.isUniqueViolation())
            throw;
        info(CodeExists);
        return;
    }
    leaveOrderLevel();
    // 6. An order saved without a code is known by its ID.
    if (inserting)
        store_.finishNewOrder(id);
    reloadOrders(id);
    showCurrentOrder();
}

void OrderEntryWindow::OrderCancelClick()
{
    // A new order counts as changed even when nothing was typed in it. If askDiscard returns
    // false, the level stays in edit mode with its contents.
    const bool changed = levels_.inserting(Level::Order) || orderBoxes_->edited() || orderPlainChanged();
    if (!askDiscard(changed))
        return;
    leaveOrderLevel();
    showCurrentOrder();
}

void OrderEntryWindow::OrderDeleteClick()
{
    const QString code = currentOrderCode();
    std::optional<qint64> next;
    // The check passed in refuses an order whose code is still referred to. Lines are tested
    // first, and payments only if no lines stand in the way, so at most one of the two IsDel calls
    // can report a refusal.
    const bool deleted =
        deleteCurrentRow(*c_.orderGrid, QLatin1String(store_.tables().orders), next, [&] {
            const OrderTables& t = store_.tables();
            return !DataModule1->IsDel(QLatin1String(t.lines), QLatin1String(t.lineOrder), code, kind_.linesRefusal) &&
                   !DataModule1->IsDel(QLatin1String(t.payments), QLatin1String(t.paymentOrder), code,
                                       kind_.paymentsRefusal);
        });
    if (!deleted)
        return;
    reloadOrders(next);
    showCurrentOrder();
}

bool OrderEntryWindow::deleteCurrentRow(const widgets::DataGrid& grid, const QString& table,
                                        std::optional<qint64>& next, const std::function<bool()>& allowed)
{
    // The shared path of the three delete buttons: a current row, the caller's check, the
    // question, the deletion. The caller reloads its list only on true; on false it must ignore
    // next, which may already be set when the deletion itself failed.
    const int row = grid.currentRow();
    if (row < 0) {
        info(NothingToDelete);
        return false;
    }
    if (allowed && !allowed())
        return false;
    if (!confirm(AskDelete))
        return false;
    // Taken while the row is still in the grid, since its neighbours are found relative to the
    // current row. The caller passes the key to its reload.
    next = neighbourKey(grid);
    if (!deleteRow(store_.connection(), table, db::value::toInt64(grid.value(row, QStringLiteral("ID"))))) {
        info(DeleteFailed);
        return false;
    }
    info(Deleted);
    return true;
}

void OrderEntryWindow::ExportClick()
{
    // The password comes before the rows are taken from the grid, so a refusal or a cancel ends
    // here without reading them.
    if (!security::AskExportPassword())
        return;
    const std::unique_ptr<ExportRows> rows = c_.orderGrid->exportRows();
    DataModule1->SaveGridDataToFile(c_.orderGrid->exportColumns(), *rows, 0);
}

// ------------------------------------------------------------------- lines

void OrderEntryWindow::LineAddClick()
{
    // Rows in the list are not enough: orderRow_ must hold an order too, and OrderAddClick empties
    // it.
    if (c_.orderGrid->rowCount() == 0 || orderRow_.isEmpty()) {
        info(ChooseOrder);
        return;
    }
    levels_.enter(Level::Line, true);
    c_.productChooser->clear();
    c_.productCode->clear();
    clearLineExtras();
    showFileCost({});
    // A new line is proposed with a quantity of 1, as LineSaveClick refuses an empty one.
    c_.quantity->setText(QStringLiteral("1"));
    lineRow_ = db::ResultSet();
    lineBoxes_->clear();
    c_.productChooser->setFocus();
}

void OrderEntryWindow::LineModifyClick()
{
    if (!currentLineId()) {
        info(NotThere);
        return;
    }
    levels_.enter(Level::Line, false);
}

// The common save of lines and payments, with the differences supplied in DetailSave. An empty
// result means nothing was posted, but leaves two possible states: the level has been left
// (nothing typed, or the question answered no), or it is still being edited (a value refused, or a
// required one missing). An ID means the row is posted and the level left, and the caller then
// reloads its list.
std::optional<qint64> OrderEntryWindow::saveDetail(const DetailSave& save)
{
    const bool inserting = levels_.inserting(save.level);
    // Nothing typed: leave quietly.
    if (!inserting && !save.boxes->edited() && !save.plainChanged) {
        levels_.leave();
        save.showAgain();
        return std::nullopt;
    }
    if (const QString refusal = save.boxes->refusal(); !refusal.isEmpty()) {
        info(refusal);
        return std::nullopt;
    }
    if (!confirm(AskSave)) {
        levels_.leave();
        save.showAgain();
        return std::nullopt;
    }
    if (!save.requiredFilled()) {
        info(Required);
        return std::nullopt;
    }
    db::RowEditor row(store_.connection(), save.table);
    if (inserting)
        row.append();
    else
        row.edit(*save.id);
    save.boxes->store(row);
    save.prepare(row, inserting);
    // The level is left only after post() has returned, so an exception from it finds the typed
    // values still in edit mode.
    const qint64 id = db::value::toInt64(row.post());
    levels_.leave();
    return id;
}

void OrderEntryWindow::LineSaveClick()
{
    const QString quantity = c_.quantity->text();
    // The members of DetailSave are given by position. The callbacks run inside saveDetail, so
    // capturing the local quantity by reference holds. A quantity of "2.5" with a product code
    // passes the required test; an empty text does not.
    const std::optional<qint64> id = saveDetail({
        Level::Line, lineBoxes_, linePlainChanged(), QLatin1String(store_.tables().lines), currentLineId(),
        // A lone "." is no quantity either.
        [&] { return !c_.productCode->text().isEmpty() && !quantity.isEmpty() && Currency::parse(quantity); },
        [this](db::RowEditor& row, bool inserting) { prepareLine(row, inserting); },
        [this] { showCurrentLine(); }});
    if (!id)
        return;
    reloadLines(*id);
    showCurrentLine();
    // A saved line changes what the order adds up to, so the totals count as out of date until
    // RefreshReceiptsClick succeeds.
    setTotalsStale(true);
}

void OrderEntryWindow::LineCancelClick()
{
    if (!askDiscard(levels_.inserting(Level::Line) || lineBoxes_->edited() || linePlainChanged()))
        return;
    levels_.leave();
    showCurrentLine();
}

void OrderEntryWindow::LineDeleteClick()
{
    // Lines go without a reference check.
    std::optional<qint64> next;
    if (!deleteCurrentRow(*c_.lineGrid, QLatin1String(store_.tables().lines), next))
        return;
    setTotalsStale(true);
    reloadLines(next);
    showCurrentLine();
}

// ---------------------------------------------------------------- payments

void OrderEntryWindow::ReceiptAddClick()
{
    if (c_.orderGrid->rowCount() == 0 || orderRow_.isEmpty()) {
        info(ChooseOrder);
        return;
    }
    levels_.enter(Level::Receipt, true);
    paymentBoxes_->clear();
    c_.paymentAmount->setFocus();
}

void OrderEntryWindow::ReceiptModifyClick()
{
    if (!currentPaymentId()) {
        info(NotThere);
        return;
    }
    levels_.enter(Level::Receipt, false);
}

void OrderEntryWindow::ReceiptSaveClick()
{
    // The false stands for plainChanged: for a payment the bound boxes alone decide whether
    // something was typed. The required test looks at the amount as it would be stored, so it must
    // yield a value and not null.
    const std::optional<qint64> id = saveDetail({
        Level::Receipt, paymentBoxes_, false, QLatin1String(store_.tables().payments), currentPaymentId(),
        [this] { return !db::value::isNull(paymentBoxes_->valueToStore(QLatin1String(store_.tables().money))); },
        [this](db::RowEditor& row, bool inserting) { store_.preparePayment(row, inserting, currentOrderCode()); },
        [this] { showCurrentPayment(); }});
    if (!id)
        return;
    // LineSaveClick also shows its row explicitly, because the line list's row signal merely
    // starts a timer. The payment list's signal is connected straight to showCurrentPayment.
    reloadPayments(*id);
    setTotalsStale(true);
}

void OrderEntryWindow::ReceiptCancelClick()
{
    if (!askDiscard(levels_.inserting(Level::Receipt) || paymentBoxes_->edited()))
        return;
    levels_.leave();
    showCurrentPayment();
}

void OrderEntryWindow::ReceiptDeleteClick()
{
    std::optional<qint64> next;
    if (!deleteCurrentRow(*c_.paymentGrid, QLatin1String(store_.tables().payments), next))
        return;
    setTotalsStale(true);
    reloadPayments(next);
}

// ------------------------------------------------------------ the totals

bool OrderEntryWindow::refreshRunning() const
{
    // The button's enabled state is the running flag: RefreshReceiptsClick disables it and both
    // outcomes enable it again. Code that disables the button, or a parent of it, for another
    // reason would make this return true as well.
    return !c_.refreshButton->isEnabled();
}

void OrderEntryWindow::RefreshReceiptsClick()
{
    c_.refreshButton->setText(QStringLiteral("进行中…"));
    c_.refreshButton->setEnabled(false);
    // The whole window waits for the totals, but keeps painting: the work
    // runs on a second connection.
    c_.busyArea->setEnabled(false);
    c_.progress->setRange(0, 100);
    c_.progress->setValue(0);
    c_.progress->show();
    QPointer<QProgressBar> bar = c_.progress;
    auto progress = [bar](int percent) {
        // The value is set through the bar's own thread, since widgets may only be touched from
        // the GUI thread and the work runs in the background.
        QMetaObject::invokeMethod(bar, [bar, percent] {
            if (bar)
                bar->setValue(percent);
        });
        return true;
    };
    // Shared by success and failure, so that the window becomes usable again either way.
    auto finished = [this] {
        c_.progress->hide();
        c_.busyArea->setEnabled(true);
        c_.refreshButton->setEnabled(true);
    };
    refresh_->run([this, progress](db::Connection& c) { refreshTotals(c, progress); },
                  [this, finished] {
                      // The window is released first and the totals marked current; then the list
                      // and the shown order are renewed to display the new figures.
                      finished();
                      setTotalsStale(false);
                      c_.orderGrid->refresh();
                      showCurrentOrder();
                  },
                  [this, finished](const QString& message) {
                      finished();
                      // Replaces the "进行中…" caption set at the start. The totals are not marked
                      // current here, so a failed run leaves their stale state as it was.
                      c_.refreshButton->setText(kind_.refreshCaption);
                      ui::dialogs().error(QStringLiteral("提示框"), message);
                  });
}

} // namespace kx::orders
