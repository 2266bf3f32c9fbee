// The sales order window's buttons and choosers: adding, modifying, saving,
// cancelling and deleting at the three levels, "生成", "刷新收款", "导出".

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/DataModule1.h"
#include "data/GridExport.h"
#include "data/Session.h"
#include "db/BackgroundRead.h"
#include "db/RowEditor.h"
#include "masterdata/Pickers.h"
#include "orders/BoundBoxes.h"
#include "orders/ChooserLookup.h"
#include "orders/PurchaseGeneration.h"
#include "orders/ReceiptsRefresh.h"
#include "security/EduceForm1.h"
#include "ui/Dialogs.h"

#include <QPointer>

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

} // namespace

// ------------------------------------------------------------------ orders

void TSalesOrderForm1::OrderAddClick()
{
    ui->lineGrid->setResultSet({});
    ui->receiptGrid->setResultSet({});
    showRecipient({});
    levels_.enter(Level::Order, true);
    ui->orderCodeBox->clear();
    ui->customerChooser->clear();
    ui->customerCodeBox->clear();
    ui->orderIdBox->clear();
    orderRow_ = db::ResultSet();
    orderBoxes_->clear();
    ui->orderCodeBox->setFocus();
}

void TSalesOrderForm1::OrderModifyClick()
{
    if (ui->orderGrid->rowCount() == 0) {
        info(NotThere);
        return;
    }
    levels_.enter(Level::Order, false);
    ui->orderCodeBox->setEnabled(false); // an order code never changes
}

void TSalesOrderForm1::OrderSaveClick()
{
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
        leaveOrderLevel();
        showCurrentOrder();
        return;
    }
    // 3. The customer.
    if (ui->customerCodeBox->text().isEmpty()) {
        info(Required);
        return;
    }
    // 4. A new code must be new.
    const QString code = ui->orderCodeBox->text();
    if (inserting && store_.orderCodeExists(code)) {
        info(CodeExists);
        return;
    }
    // 5. Post.
    db::RowEditor row(store_.connection(), QStringLiteral("SalesOrder"));
    if (inserting)
        row.append();
    else
        row.edit(*currentOrderId());
    orderBoxes_->store(row);
    store_.prepareOrder(row, {code, ui->customerCodeBox->text()});
    qint64 id = 0;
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

void TSalesOrderForm1::OrderCancelClick()
{
    const bool changed = levels_.inserting(Level::Order) || orderBoxes_->edited() || orderPlainChanged();
    if (!askDiscard(changed))
        return;
    leaveOrderLevel();
    showCurrentOrder();
}

void TSalesOrderForm1::OrderDeleteClick()
{
    const QString code = currentOrderCode();
    std::optional<qint64> next;
    const bool deleted = deleteCurrentRow(*ui->orderGrid, QStringLiteral("SalesOrder"), next, [&] {
        return !DataModule1->IsDel(QStringLiteral("SalesOrderDetails"), QStringLiteral("sod_salID"), code,
                                   QStringLiteral("该销售订单有\"销售明细\"业务存在,禁止删除!")) &&
               !DataModule1->IsDel(QStringLiteral("SalesOrderPayments"), QStringLiteral("sop_salID"), code,
                                   QStringLiteral("该销售订单有\"收款明细\"业务存在,禁止删除!"));
    });
    if (!deleted)
        return;
    reloadOrders(next);
    showCurrentOrder();
}

bool TSalesOrderForm1::deleteCurrentRow(const widgets::DataGrid& grid, const QString& table,
                                        std::optional<qint64>& next, const std::function<bool()>& allowed)
{
    const int row = grid.currentRow();
    if (row < 0) {
        info(NothingToDelete);
        return false;
    }
    if (allowed && !allowed())
        return false;
    if (!confirm(AskDelete))
        return false;
    next = neighbourKey(grid, QStringLiteral("ID"));
    if (!deleteRow(store_.connection(), table, db::value::toInt64(grid.value(row, QStringLiteral("ID"))))) {
        info(DeleteFailed);
        return false;
    }
    info(Deleted);
    return true;
}

void TSalesOrderForm1::ExportClick()
{
    if (!security::AskExportPassword())
        return;
    const std::unique_ptr<ExportRows> rows = ui->orderGrid->exportRows();
    DataModule1->SaveGridDataToFile(ui->orderGrid->exportColumns(), *rows, 0);
}

// ------------------------------------------------------------------- lines

void TSalesOrderForm1::LineAddClick()
{
    if (ui->orderGrid->rowCount() == 0 || orderRow_.isEmpty()) {
        info(ChooseOrder);
        return;
    }
    levels_.enter(Level::Line, true);
    ui->productChooser->clear();
    ui->supplierChooser->clear();
    ui->productCodeBox->clear();
    ui->supplierCodeBox->clear();
    showFileCost({});
    ui->quantityBox->setText(QStringLiteral("1"));
    lineRow_ = db::ResultSet();
    lineBoxes_->clear();
    ui->productChooser->setFocus();
}

void TSalesOrderForm1::LineModifyClick()
{
    if (!currentLineId()) {
        info(NotThere);
        return;
    }
    levels_.enter(Level::Line, false);
}

std::optional<qint64> TSalesOrderForm1::saveDetail(const DetailSave& save)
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
    const qint64 id = db::value::toInt64(row.post());
    levels_.leave();
    return id;
}

void TSalesOrderForm1::LineSaveClick()
{
    const QString quantity = ui->quantityBox->text();
    const std::optional<qint64> id = saveDetail({
        Level::Line, lineBoxes_, linePlainChanged(), QStringLiteral("SalesOrderDetails"), currentLineId(),
        // A lone "." is no quantity either.
        [&] { return !ui->productCodeBox->text().isEmpty() && !quantity.isEmpty() && Currency::parse(quantity); },
        [&](db::RowEditor& row, bool inserting) {
            store_.prepareLine(row,
                               {ui->productCodeBox->text(), ui->supplierCodeBox->text(), quantity,
                                ui->fileCostBox->text().isEmpty() ? QVariant() : QVariant(ui->fileCostBox->text())},
                               inserting, currentOrderCode());
        },
        [this] { showCurrentLine(); }});
    if (!id)
        return;
    reloadLines(*id);
    showCurrentLine();
    setTotalsStale(true);
}

void TSalesOrderForm1::LineCancelClick()
{
    if (!askDiscard(levels_.inserting(Level::Line) || lineBoxes_->edited() || linePlainChanged()))
        return;
    levels_.leave();
    showCurrentLine();
}

void TSalesOrderForm1::LineDeleteClick()
{
    // Lines go without a reference check.
    std::optional<qint64> next;
    if (!deleteCurrentRow(*ui->lineGrid, QStringLiteral("SalesOrderDetails"), next))
        return;
    setTotalsStale(true);
    reloadLines(next);
    showCurrentLine();
}

// ---------------------------------------------------------------- receipts

void TSalesOrderForm1::ReceiptAddClick()
{
    if (ui->orderGrid->rowCount() == 0 || orderRow_.isEmpty()) {
        info(ChooseOrder);
        return;
    }
    levels_.enter(Level::Receipt, true);
    receiptBoxes_->clear();
    ui->receiptMoneyBox->setFocus();
}

void TSalesOrderForm1::ReceiptModifyClick()
{
    if (!currentReceiptId()) {
        info(NotThere);
        return;
    }
    levels_.enter(Level::Receipt, false);
}

void TSalesOrderForm1::ReceiptSaveClick()
{
    const std::optional<qint64> id = saveDetail({
        Level::Receipt, receiptBoxes_, false, QStringLiteral("SalesOrderPayments"), currentReceiptId(),
        [this] { return !db::value::isNull(receiptBoxes_->valueToStore(QStringLiteral("sopMoney"))); },
        [this](db::RowEditor& row, bool inserting) { store_.prepareReceipt(row, inserting, currentOrderCode()); },
        [this] { showCurrentReceipt(); }});
    if (!id)
        return;
    reloadReceipts(*id);
    setTotalsStale(true);
}

void TSalesOrderForm1::ReceiptCancelClick()
{
    if (!askDiscard(levels_.inserting(Level::Receipt) || receiptBoxes_->edited()))
        return;
    levels_.leave();
    showCurrentReceipt();
}

void TSalesOrderForm1::ReceiptDeleteClick()
{
    std::optional<qint64> next;
    if (!deleteCurrentRow(*ui->receiptGrid, QStringLiteral("SalesOrderPayments"), next))
        return;
    setTotalsStale(true);
    reloadReceipts(next);
}

// --------------------------------------------------------- generation etc.

void TSalesOrderForm1::GenerateClick()
{
    const QString code = currentOrderCode();
    const std::optional<qint64> line = currentLineId();
    const GenerationCheck check = checkGeneration(store_.connection(), code);
    switch (check) {
    case GenerationCheck::NoLines:
    case GenerationCheck::LineWithoutSupplier:
        info(generationCheckText(check));
        // The cursor goes back to the line it was on.
        if (line)
            ui->lineGrid->locate(QStringLiteral("ID"), *line);
        return;
    case GenerationCheck::Fresh:
    case GenerationCheck::Overwrite:
        if (!confirm(generationCheckText(check)))
            return;
        if (check == GenerationCheck::Overwrite && generatedOrdersPaid(store_.connection(), code)) {
            info(generatedOrdersPaidText());
            return;
        }
        break;
    }
    ui->refreshProgress->setValue(0);
    ui->refreshProgress->show();
    int made = 0;
    try {
        made = generatePurchaseOrders(store_.connection(),
                                      {code, ui->customerCodeBox->text(), ui->customerChooser->text()},
                                      [this](int done, int total) {
                                          ui->refreshProgress->setMaximum(std::max(total, 1));
                                          ui->refreshProgress->setValue(done);
                                          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                          return true;
                                      });
    } catch (const GenerationRefused& refused) {
        // Another computer changed the order since the questions.
        ui->refreshProgress->hide();
        info(refused.message());
        return;
    } catch (...) {
        ui->refreshProgress->hide();
        throw;
    }
    ui->refreshProgress->hide();
    info(QString::number(made) + QStringLiteral("个进货单已成功生成,请到\"采购录入\"里修改进货价格等!"));
}

bool TSalesOrderForm1::refreshRunning() const
{
    return !ui->refreshReceiptsButton->isEnabled();
}

void TSalesOrderForm1::RefreshReceiptsClick()
{
    ui->refreshReceiptsButton->setText(QStringLiteral("进行中…"));
    ui->refreshReceiptsButton->setEnabled(false);
    // The whole window waits for the totals, but keeps painting: the work
    // runs on a second connection.
    ui->splitter->setEnabled(false);
    ui->refreshProgress->setRange(0, 100);
    ui->refreshProgress->setValue(0);
    ui->refreshProgress->show();
    QPointer<QProgressBar> bar = ui->refreshProgress;
    auto progress = [bar](int percent) {
        QMetaObject::invokeMethod(bar, [bar, percent] {
            if (bar)
                bar->setValue(percent / 2);
        });
        return true;
    };
    auto finished = [this] {
        ui->refreshProgress->hide();
        ui->splitter->setEnabled(true);
        ui->refreshReceiptsButton->setEnabled(true);
    };
    refresh_->run(
        [progress, bar](db::Connection& c) {
            refreshReceipts(c, progress);
            apportionCosts(c, [progress](int percent) { return progress(100 + percent); });
        },
        [this, finished] {
            finished();
            setTotalsStale(false);
            ui->orderGrid->refresh();
            showCurrentOrder();
        },
        [this, finished](const QString& message) {
            finished();
            ui->refreshReceiptsButton->setText(QStringLiteral("刷新收款"));
            ui::dialogs().error(QStringLiteral("提示框"), message);
        });
}

// ---------------------------------------------------------------- choosers

void TSalesOrderForm1::customerTyped(const QString& text)
{
    ui->customerChooser->showEntries(chooserEntries(store_.connection(), ChooserKind::Customer, text));
}

void TSalesOrderForm1::productTyped(const QString& text)
{
    ui->productChooser->showEntries(chooserEntries(store_.connection(), ChooserKind::Product, text));
}

void TSalesOrderForm1::supplierTyped(const QString& text)
{
    ui->supplierChooser->showEntries(chooserEntries(store_.connection(), ChooserKind::Supplier, text));
}

void TSalesOrderForm1::customerChosen(const QString& entry)
{
    ui->customerCodeBox->setText(entryCode(entry));
    showCustomerAsRecipient(ui->customerCodeBox->text());
}

void TSalesOrderForm1::productChosen(const QString& entry)
{
    const QString code = entryCode(entry);
    ui->productCodeBox->setText(code);
    const std::optional<ProductFacts> facts = store_.product(code);
    showFileCost(facts ? facts->fileCost : QVariant());
}

void TSalesOrderForm1::supplierChosen(const QString& entry)
{
    ui->supplierCodeBox->setText(entryCode(entry));
}

void TSalesOrderForm1::customerPicker()
{
    const masterdata::PickerResult r = masterdata::openPicker(masterdata::PickerKind::Customer, this,
                                                              ui->customerCodeBox->text(),
                                                              masterdata::OrderKind::SalesOrder);
    if (r.returnEmpty()) {
        ui->customerChooser->clear();
        ui->customerCodeBox->clear();
    } else if (r.chosen()) {
        ui->customerChooser->setText(r.record.name);
        ui->customerCodeBox->setText(r.record.code);
    }
    ui->customerCodeBox->setText(ui->customerCodeBox->text().trimmed());
    showRecipient(store_.firstOrderOfCustomer(ui->customerCodeBox->text()));
}

void TSalesOrderForm1::productPicker()
{
    const masterdata::PickerResult r = masterdata::openPicker(masterdata::PickerKind::Product, this,
                                                              ui->productCodeBox->text(),
                                                              masterdata::OrderKind::SalesOrder);
    if (r.returnEmpty()) {
        ui->productChooser->clear();
        ui->productCodeBox->clear();
        showFileCost({});
    } else if (r.chosen()) {
        ui->productChooser->setText(r.record.name);
        ui->productCodeBox->setText(r.record.code);
        showFileCost(QVariant::fromValue(r.record.price));
    }
}

void TSalesOrderForm1::supplierPicker()
{
    const masterdata::PickerResult r = masterdata::openPicker(masterdata::PickerKind::Supplier, this,
                                                              ui->supplierCodeBox->text(),
                                                              masterdata::OrderKind::SalesOrder);
    if (r.returnEmpty()) {
        ui->supplierChooser->clear();
        ui->supplierCodeBox->clear();
    } else if (r.chosen()) {
        ui->supplierChooser->setText(r.record.name);
        ui->supplierCodeBox->setText(r.record.code);
    }
}

} // namespace kx::orders
