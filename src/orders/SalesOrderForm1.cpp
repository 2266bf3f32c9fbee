/*
 * Fits the shared order entry window to sales orders. The constructor passes the base class a
 * fixed description of the sales kind, builds the grids, boxes, queries and waybill parts, and
 * only then hands them over through setUp. The remaining methods are mostly overrides that answer
 * the base window: SalesOrderStore supplies their rows and save rules, while the line's supplier,
 * which is not a bound box, is carried here by hand. That supplier lives in a hidden code box,
 * which showing, comparing, clearing and saving a line all have to keep in step with the chooser's
 * name.
 */
#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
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
#include "ui/Colours.h"
#include "ui/Dialogs.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kx::orders {

namespace {

// The chooser, picker, name column and message texts that make the shared window a sales window.
// They are plain data, so a change of wording here needs no change in the window's logic.
OrderEntryKind salesKind()
{
    OrderEntryKind k;
    k.orderKind = masterdata::OrderKind::SalesOrder;
    k.partyChooser = ChooserKind::Customer;
    k.partyPicker = masterdata::PickerKind::Customer;
    k.partyNameColumn = QStringLiteral("cusName");
    k.linesRefusal = QStringLiteral("该销售订单有\"销售明细\"业务存在,禁止删除!");
    k.paymentsRefusal = QStringLiteral("该销售订单有\"收款明细\"业务存在,禁止删除!");
    k.refreshCaption = QStringLiteral("刷新收款");
    k.headerKey = QStringLiteral("订单抬头");
    k.reportMissing = QStringLiteral("订单不存在!");
    k.reportTitle = QStringLiteral("订单打印");
    k.listSearchPrompt = QStringLiteral("物流检索");
    return k;
}

} // namespace

// The base class is initialised before store_, so the store's constructor has not run when store_
// is passed on, and the base constructor must not call it. setUp has to come last: the three box
// pointers are null until setUpBoxes has filled them.
TSalesOrderForm1::TSalesOrderForm1(QWidget* parent)
    : OrderEntryWindow(parent, store_, salesKind()), ui(std::make_unique<Ui::TSalesOrderForm1>()),
      store_(db::mainConnection().get(), session().userScope)
{
    ui->setupUi(this);
    setUpGrids();
    setUpBoxes();
    setUpQueries();
    setUpWaybillPanels();
    setUpWaybillPrinting();
    setUp({"customer", "receipt", "refreshReceiptsButton", "carrierSearch"}, orderBoxes_, lineBoxes_, receiptBoxes_,
          {{ui->generateButton},
           ui->printingArea,
           {ui->includedRadio, ui->excludedRadio, ui->allInclusionRadio, ui->includeButton, ui->excludeButton}});
}

TSalesOrderForm1::~TSalesOrderForm1() = default;

void TSalesOrderForm1::setUpGrids()
{
    // Built apart from the list below because the check box flag has to be set on the column
    // before it is copied in.
    widgets::GridColumn yn = gridcolumns::text("salYn", "纳入统计");
    yn.checkBox = true;
    ui->orderGrid->setColumns({
        gridcolumns::id(), gridcolumns::text("salID", "订单代码"), gridcolumns::date("salDate", "订单日期"),
        gridcolumns::text("cusName", "客户姓名"), yn, gridcolumns::money("salYingShou", "应收"), gridcolumns::money("salYiShou", "已收"),
        gridcolumns::money("salShangQian", "待收"), gridcolumns::text("salPrint", "快递打印"), gridcolumns::date("salPrintDate", "快.打印日期"),
        gridcolumns::text("salDPrint", "订单打印"), gridcolumns::date("salDPrintDate", "订.打印日期"),
        gridcolumns::text("cusNameAbbreviation", "客户简称"), gridcolumns::text("salLogisticsNumber", "物流单号"),
        gridcolumns::text("sal_cusID", "客户代码"), gridcolumns::text("salGoodsSentTo", "货物发往"), gridcolumns::date("salSendDate", "发货日期"),
        gridcolumns::text("salSendStatus", "发送状态"), gridcolumns::text("salStatus", "订单状态"),
        gridcolumns::text("salLogisticsCarrier", "物流选择"), gridcolumns::money("salLogisticsCost", "物流费用"),
        gridcolumns::money("salOtherCharges", "其他费用"), gridcolumns::text("salRemarks", "备注"), gridcolumns::text("salEditDate", "修改日期"),
        gridcolumns::text("salTitle", "订单标题"), gridcolumns::text("salTuiKuan", "退款状态"),
    });
    // The five are ID, 订单代码, 订单日期, 客户姓名 and 纳入统计. A column inserted among them pushes the last one
    // out of the fixed part.
    ui->orderGrid->setFixedColumns(5);
    using widgets::SummaryKind;
    // The six summed fields are the same ones that SalesOrderStore::orderList puts into the
    // statement's sums; keep the two lists in step.
    ui->orderGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                       {QStringLiteral("salYingShou"), SummaryKind::Sum},
                                       {QStringLiteral("salYiShou"), SummaryKind::Sum},
                                       {QStringLiteral("salShangQian"), SummaryKind::Sum},
                                       {QStringLiteral("salPrint"), SummaryKind::Sum},
                                       {QStringLiteral("salLogisticsCost"), SummaryKind::Sum},
                                       {QStringLiteral("salOtherCharges"), SummaryKind::Sum}});

    // Hidden on screen but still needed as a column: the footer sums it, and reportData reads both
    // its cells and its total for the printed report.
    widgets::GridColumn cost = gridcolumns::money("ChengBen", "成本");
    cost.visible = false;
    ui->lineGrid->setColumns({gridcolumns::id(), gridcolumns::text("sod_salID", "订单代码"), gridcolumns::text("proName", "产品名称"),
                              gridcolumns::text("supName", "供方名称"), gridcolumns::quantity("sodSalesNumber", "数量"),
                              gridcolumns::money("sodSalesPrice", "单价"), gridcolumns::money("jine", "金额"),
                              gridcolumns::text("sodRemarks", "备注"), cost});
    // reportData takes the line count, the quantity total and the cost total from this footer
    // instead of adding them up, so removing one of those entries also changes the report.
    ui->lineGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                      {QStringLiteral("sodSalesNumber"), SummaryKind::Sum},
                                      {QStringLiteral("jine"), SummaryKind::Sum},
                                      {QStringLiteral("ChengBen"), SummaryKind::Sum}});
    ui->receiptGrid->setColumns({gridcolumns::id(), gridcolumns::text("sop_salID", "订单代码"), gridcolumns::date("sopDate", "日期"),
                                 gridcolumns::money("sopMoney", "金额"), gridcolumns::text("sopModeOfPayment", "支付方式"),
                                 gridcolumns::text("sopRemarks", "备注")});
    ui->receiptGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                         {QStringLiteral("sopMoney"), SummaryKind::Sum}});
}

void TSalesOrderForm1::setUpBoxes()
{
    orderBoxes_ = bindOrderBoxes("sal", ui->salDateBox);
    // Only price, cost and remarks are bound to columns. Product, supplier and quantity are plain
    // boxes that reach the row through prepareLine.
    lineBoxes_ = new BoundBoxes(this);
    lineBoxes_->add(QStringLiteral("sodSalesPrice"), ui->priceBox, FieldKind::Money);
    lineBoxes_->add(QStringLiteral("sodCosts"), ui->costBox, FieldKind::Money);
    lineBoxes_->add(QStringLiteral("sodRemarks"), ui->lineRemarksBox);
    receiptBoxes_ = bindPaymentBoxes("sop", "receipt");

    // Holds the supplier's code while the chooser shows the name. The code, not the name, is what
    // gets compared and saved.
    ui->supplierCodeBox->hide();
    // The contents panel takes the edit colour.
    ui::setPanelColour(ui->printingArea, ui::fromWindowsColour(session().editColour));

    connect(ui->generateButton, &QPushButton::clicked, this, &TSalesOrderForm1::GenerateClick);
    // The line's supplier: its chooser works as the others do.
    connect(ui->supplierChooser, &widgets::ChooserBox::textTyped, this, &TSalesOrderForm1::supplierTyped);
    // A double click starts the search afresh: the text is emptied and supplierTyped is then
    // called directly with an empty text.
    connect(ui->supplierChooser, &widgets::ChooserBox::doubleClicked, this, [this] {
        ui->supplierChooser->clear();
        supplierTyped(QString());
    });
    connect(ui->supplierChooser, &widgets::ChooserBox::entryChosen, this,
            [this](const QString& entry) { ui->supplierCodeBox->setText(entryCode(entry)); });
    connect(ui->supplierChooser, &widgets::ChooserBox::buttonClicked, this, &TSalesOrderForm1::supplierPicker);
}

void TSalesOrderForm1::showEvent(QShowEvent* event)
{
    OrderEntryWindow::showEvent(event);
    // Qt marks a show event as spontaneous when the window system causes it, for example on
    // restoring a minimised window. Returning here keeps a split the user has moved and does not
    // repeat the hint.
    if (event->spontaneous())
        return;
    showDesignHint();
    // The split is known once the window has its size.
    showPrintingArea(ui->showPrintCheck->isChecked());
}

// Ties each right's code to the widgets it governs; one code may cover several, as C1I does for
// the cost fields and C1P for both waybill print buttons. C1U is separate from C1I: it governs
// costCheck, which decides whether the printed report shows costs.
void TSalesOrderForm1::applyRights()
{
    showForRight("C1A", {ui->orderModify});
    showForRight("C1B", {ui->orderAdd});
    showForRight("C1C", {ui->orderDelete});
    showForRight("C1D", {ui->orderExport});
    showForRight("C1E", {ui->lineModify});
    showForRight("C1F", {ui->lineAdd});
    showForRight("C1G", {ui->lineDelete});
    showForRight("C1H", {ui->generateButton});
    showForRight("C1I", {ui->costBox, ui->costLabel, ui->fileCostLabel});
    showForRight("C1J", {ui->receiptModify});
    showForRight("C1K", {ui->receiptAdd});
    showForRight("C1L", {ui->receiptDelete});
    showForRight("C1S", {ui->headerCheck});
    showForRight("C1T", {ui->printOrderButton});
    showForRight("C1U", {ui->costCheck});
    showForRight("C1M", {ui->exportTemplateButton});
    showForRight("C1N", {ui->designWaybillButton});
    showForRight("C1O", {ui->previewWaybillButton});
    showForRight("C1P", {ui->printWaybillButton, ui->batchPrintButton});
    showForRight("C1Q", {ui->recipientModify});
    showForRight("C1R", {ui->senderModify});
}

void TSalesOrderForm1::fillDropDowns()
{
    OrderEntryWindow::fillDropDowns();
    refill(ui->carrierSearch, store_.carriers());
}

// ---------------------------------------------------------------- showing

db::ListStatement TSalesOrderForm1::listStatement(const OrderSelection& selection) const
{
    // The inclusion buttons and today's date are read on each call, so a statement built earlier
    // does not follow a later click or a change of day.
    return salesOrderList(store_, selection, inclusion(), QDate::currentDate());
}

db::ResultSet TSalesOrderForm1::orderListRow(qint64 id) const
{
    return store_.orderListRow(id);
}

db::ResultSet TSalesOrderForm1::lineView(const QString& orderCode) const
{
    return store_.lineView(orderCode);
}

void TSalesOrderForm1::orderShown(const db::ResultSet& row)
{
    showRecipient(row);
}

// An empty row skips the name lookup. If the lookup fails, the name stays blank but the code is
// still set, so the line does not count as changed and keeps its supplier when saved.
void TSalesOrderForm1::lineShown(const db::ResultSet& row)
{
    const QString supplier = db::value::toText(rowValue(row, QStringLiteral("sod_supID")));
    QString name;
    try {
        if (!row.isEmpty())
            name = store_.supplierName(supplier);
    } catch (const db::DbError&) {
    }
    ui->supplierCodeBox->setText(supplier);
    ui->supplierChooser->setText(name);
}

// The supplier is not among the bound boxes, so a change to it has to be found here, by comparing
// the hidden code with the code in the line's row.
bool TSalesOrderForm1::lineExtrasChanged() const
{
    return ui->supplierCodeBox->text() != db::value::toText(rowValue(lineRow(), QStringLiteral("sod_supID")));
}

void TSalesOrderForm1::clearLineExtras()
{
    ui->supplierChooser->clear();
    ui->supplierCodeBox->clear();
}

void TSalesOrderForm1::partyChosen(bool picked)
{
    // The picker shows the customer's first order as the recipient; an
    // entry of the chooser the customer's own columns.
    if (picked)
        showRecipient(store_.firstOrderOfCustomer(ui->customerCodeBox->text()));
    else
        showCustomerAsRecipient(ui->customerCodeBox->text());
}

// ------------------------------------------------------------------ saving

void TSalesOrderForm1::prepareOrder(db::RowEditor& row)
{
    // OrderBoxes is filled by position: the order code first, then the customer code. Both are
    // strings, so the compiler would not notice a swap.
    store_.prepareOrder(row, {ui->orderCodeBox->text(), ui->customerCodeBox->text()});
}

void TSalesOrderForm1::prepareLine(db::RowEditor& row, bool inserting)
{
    // Also filled by position. An empty file cost box is passed as a null value and not as an
    // empty text, so a line without a known cost gets a null cost.
    store_.prepareLine(row,
                       {ui->productCodeBox->text(), ui->supplierCodeBox->text(), ui->quantityBox->text(),
                        ui->fileCostBox->text().isEmpty() ? QVariant() : QVariant(ui->fileCostBox->text())},
                       inserting, currentOrderCode());
}

// Reports two runs as one: 40 percent of the first shows as 20, 40 percent of the second as 70.
// The answer of progress goes back unchanged to the routine that reported.
void TSalesOrderForm1::refreshTotals(db::Connection& connection, const std::function<bool(int)>& progress)
{
    // The totals first, then the shares that divide them: half the bar each.
    refreshReceipts(connection, [&progress](int percent) { return progress(percent / 2); });
    apportionCosts(connection, [&progress](int percent) { return progress(50 + percent / 2); });
}

} // namespace kx::orders
