/*
 * Drives the purchase order window on top of OrderEntryWindow, which calls back into the overrides
 * here for list statements, line rows, row preparation and the totals refresh. The constructor
 * builds grids, boxes and query buttons before handing them to the base. SQL stays in
 * PurchaseOrderStore, and the overrides mostly add what the user has typed. The grids also feed
 * the printed report: their displayed texts and footer totals are copied into it, so column names
 * here must match both the store's queries and reportData().
 */
#include "orders/PurchaseOrderForm1.h"

#include "ui_PurchaseOrderForm1.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "orders/BoundBoxes.h"
#include "orders/PayablesRefresh.h"

namespace kx::orders {

namespace {

// Supplies the settings and wording by which the shared entry window behaves as a purchase window:
// supplier chooser and picker, the two delete refusals for orders that still have lines or
// payments, and the report captions.
OrderEntryKind purchaseKind()
{
    OrderEntryKind k;
    k.orderKind = masterdata::OrderKind::PurchaseOrder;
    k.partyChooser = ChooserKind::Supplier;
    k.partyPicker = masterdata::PickerKind::Supplier;
    k.partyNameColumn = QStringLiteral("supName");
    k.linesRefusal = QStringLiteral("该采购订单有\"采购明细\"业务存在,禁止删除!");
    k.paymentsRefusal = QStringLiteral("该采购订单有\"付款明细\"业务存在,禁止删除!");
    k.refreshCaption = QStringLiteral("刷新付款");
    k.headerKey = QStringLiteral("采购单抬头");
    k.reportMissing = QStringLiteral("采购单不存在!");
    k.reportTitle = QStringLiteral("采购单打印");
    k.listSearchPrompt = QStringLiteral("供方检索");
    return k;
}

} // namespace

// The base class is constructed before store_, so its constructor may keep the reference it is
// given but must not call through it. The same order is why purchaseKind() is a free function and
// not a member that reads the form.
TPurchaseOrderForm1::TPurchaseOrderForm1(QWidget* parent)
    : OrderEntryWindow(parent, store_, purchaseKind()), ui(std::make_unique<Ui::TPurchaseOrderForm1>()),
      store_(db::mainConnection().get())
{
    ui->setupUi(this);
    // setUpBoxes() has to come before setUp(), because the three box pointers are null until it
    // has filled them and setUp() receives them by value.
    setUpGrids();
    setUpBoxes();
    setUpQueries();
    setUp({"supplier", "payment", "refreshPaymentsButton", "supplierSearch"}, orderBoxes_, lineBoxes_, paymentBoxes_,
          {{ui->headerCheck, ui->printButton}, ui->headerPanel, {}});
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TPurchaseOrderForm1::~TPurchaseOrderForm1() = default;

void TPurchaseOrderForm1::setUpGrids()
{
    using namespace gridcolumns;
    // The field names are result columns of PurchaseOrderStore's list query: supName and
    // supNameAbbreviation come from the joined supplier, the others from the order row itself.
    ui->orderGrid->setColumns({
        id(), text("purID", "采购代码"), date("purDate", "采购日期"), text("supName", "供方名称"),
        money("purYingShou", "应付"), money("purYiShou", "已付"), money("purShangQian", "待付"),
        text("purCPrint", "采购单打印"), text("purCPrintDate", "采购.打印日期"),
        text("supNameAbbreviation", "供方简称"), text("purLogisticsNumber", "物流单号"),
        text("pur_supID", "供方代码"), text("purGoodsSentTo", "货物发往"), date("purSendDate", "发送日期"),
        text("purSendStatus", "发送状态"), text("purStatus", "采购状态"), text("purLogisticsCarrier", "物流选择"),
        money("purLogisticsCost", "物流费用"), money("purOtherCharges", "其他费用"), text("purRemarks", "备注"),
        text("pur_Auto_salID", "自.订单代码"), text("pur_Auto_cusID", "自.客户代码"),
        text("pur_Auto_cusName", "自.客户姓名"),
    });
    // The four are ID, purID, purDate and supName; inserting a column before or among them changes
    // which ones are fixed.
    ui->orderGrid->setFixedColumns(4);
    using widgets::SummaryKind;
    // The summed fields are the same four that PurchaseOrderStore::orderList() names in its sums,
    // so a change to one list needs the other.
    ui->orderGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                       {QStringLiteral("purYingShou"), SummaryKind::Sum},
                                       {QStringLiteral("purYiShou"), SummaryKind::Sum},
                                       {QStringLiteral("purShangQian"), SummaryKind::Sum},
                                       {QStringLiteral("purOtherCharges"), SummaryKind::Sum}});
    // jine is no stored column: lineView() computes it as quantity times price. The query also
    // delivers proCosts, which is left out of the grid but read by reportData().
    ui->lineGrid->setColumns({id(), text("pod_purID", "采购代码"), text("proName", "产品名称"),
                              quantity("podPurchaseNumber", "数量"), money("podPurchasePrice", "单价"),
                              money("jine", "金额"), text("podRemarks", "备注"), text("supName", "供方名称"),
                              text("pod_Auto_salID", "自.订单代码"), text("pod_Auto_sod_ID", "自.订单明细ID"),
                              text("pod_Auto_cusID", "自.客户代码"), text("pod_Auto_cusName", "自.客户姓名")});
    // reportData() prints these three footers as line count, total quantity and, through jine,
    // belongs to the same set of figures shown under the grid.
    ui->lineGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                      {QStringLiteral("podPurchaseNumber"), SummaryKind::Sum},
                                      {QStringLiteral("jine"), SummaryKind::Sum}});
    ui->paymentGrid->setColumns({id(), text("pop_purID", "采购代码"), date("popDate", "日期"),
                                 money("popMoney", "金额"), text("popModeOfPayment", "支付方式"),
                                 text("popRemarks", "备注")});
    ui->paymentGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                         {QStringLiteral("popMoney"), SummaryKind::Sum}});
}

void TPurchaseOrderForm1::setUpBoxes()
{
    orderBoxes_ = bindOrderBoxes("pur", ui->purDateBox);
    // Only price and remarks are bound here. The product code and quantity reach the row through
    // prepareLine().
    lineBoxes_ = new BoundBoxes(this);
    lineBoxes_->add(QStringLiteral("podPurchasePrice"), ui->priceBox, FieldKind::Money);
    lineBoxes_->add(QStringLiteral("podRemarks"), ui->lineRemarksBox);
    paymentBoxes_ = bindPaymentBoxes("pop", "payment");
    connect(ui->printButton, &QPushButton::clicked, this, &TPurchaseOrderForm1::PrintClick);
}

void TPurchaseOrderForm1::setUpQueries()
{
    using Kind = OrderSelection::Kind;
    // The last two kinds are easily confused: Nothing belongs to noneRadio, while None, meaning no
    // restriction, belongs to allOrdersRadio.
    setUpSelections({
        {ui->sentRadio, {Kind::SendStatus, QStringLiteral("已发送")}},
        {ui->notSentRadio, {Kind::SendStatus, QStringLiteral("未发送")}},
        {ui->sendOtherRadio, {Kind::SendOther}},
        {ui->endedRadio, {Kind::OrderStatus, QStringLiteral("已结束")}},
        {ui->runningRadio, {Kind::OrderStatus, QStringLiteral("执行中")}},
        {ui->orderOtherRadio, {Kind::OrderOther}},
        {ui->settledRadio, {Kind::Settled}},
        {ui->unsettledRadio, {Kind::Unsettled}},
        {ui->noneRadio, {Kind::Nothing}},
        {ui->allOrdersRadio, {Kind::None}},
    });
}

void TPurchaseOrderForm1::applyRights()
{
    showForRight("C2A", {ui->orderModify});
    showForRight("C2B", {ui->orderAdd});
    showForRight("C2C", {ui->orderDelete});
    showForRight("C2D", {ui->orderExport});
    showForRight("C2E", {ui->lineModify});
    showForRight("C2F", {ui->lineAdd});
    showForRight("C2G", {ui->lineDelete});
    showForRight("C2I", {ui->priceBox, ui->priceLabel});
    // The price right C2I covers the grid column as well as the box and its label; the column is
    // no widget of its own, so it is switched separately.
    ui->lineGrid->setColumnVisible(QStringLiteral("podPurchasePrice"), session().hasRight(QStringLiteral("C2I")));
    showForRight("C2J", {ui->paymentModify});
    showForRight("C2K", {ui->paymentAdd});
    showForRight("C2L", {ui->paymentDelete});
    showForRight("C2M", {ui->headerCheck});
    showForRight("C2N", {ui->printButton});
}

void TPurchaseOrderForm1::fillDropDowns()
{
    OrderEntryWindow::fillDropDowns();
    // The names come from suppliers joined to existing purchase orders, so a supplier without an
    // order is not offered for searching.
    refill(ui->supplierSearch, store_.supplierNames());
}

db::ListStatement TPurchaseOrderForm1::listStatement(const OrderSelection& selection) const
{
    // The date is read at each call, so a window left open past midnight builds its next list with
    // the new day.
    return purchaseOrderList(store_, selection, QDate::currentDate());
}

db::ResultSet TPurchaseOrderForm1::orderListRow(qint64 id) const
{
    return store_.orderListRow(id);
}

db::ResultSet TPurchaseOrderForm1::lineView(const QString& orderCode) const
{
    return store_.lineView(orderCode);
}

void TPurchaseOrderForm1::prepareOrder(db::RowEditor& row)
{
    store_.prepareOrderRow(row, ui->orderCodeBox->text(), ui->supplierCodeBox->text());
}

void TPurchaseOrderForm1::prepareLine(db::RowEditor& row, bool inserting)
{
    // An empty cost box is passed as null, not as empty text, so a line without a price keeps a
    // null price when the product has no cost on file.
    store_.prepareLine(row, ui->productCodeBox->text(), ui->quantityBox->text(),
                       ui->fileCostBox->text().isEmpty() ? QVariant() : QVariant(ui->fileCostBox->text()), inserting,
                       currentOrderCode());
}

void TPurchaseOrderForm1::refreshTotals(db::Connection& connection, const std::function<bool(int)>& progress)
{
    refreshPayables(connection, progress);
}

// ------------------------------------------------------------------ report

PurchaseReportData TPurchaseOrderForm1::reportData() const
{
    // Values are taken from the boxes and grids as they stand on screen, not read again from the
    // order's row.
    PurchaseReportData d;
    d.headerText = headerTextSetting();
    d.printTime = GetServerDateTime();
    d.orderInfo = {
        {QStringLiteral("采购日期"), datePart(ui->purDateBox->text())},
        {QStringLiteral("产品发往"), ui->goodsSentToBox->text()},
        {QStringLiteral("物流选择"), ui->carrierBox->currentText()},
        {QStringLiteral("采购代码"), ui->orderCodeBox->text()},
        {QStringLiteral("发货日期"), datePart(ui->sendDateBox->text())},
        {QStringLiteral("物流单号"), ui->logisticsNumberBox->text()},
        {QStringLiteral("供方姓名"), ui->supplierChooser->text()},
        {QStringLiteral("订单执行"), ui->statusBox->currentText()},
        {QStringLiteral("物流费用"), ui->logisticsCostBox->text()},
        {QStringLiteral("采购ID"), ui->orderIdBox->text()},
        {QStringLiteral("货物发送"), ui->sendStatusBox->currentText()},
        {QStringLiteral("其他费用"), ui->otherChargesBox->text()},
        {QStringLiteral("备注"), ui->remarksBox->toPlainText().trimmed()},
    };
    const widgets::DataGrid& lines = *ui->lineGrid;
    auto shown = [&lines](int row, const QString& field) { return lines.displayText(row, field); };
    for (int r = 0; r < lines.rowCount(); ++r) {
        // proCosts has no grid column and so no display text; its raw value is formatted here, and
        // a null cost prints as blank.
        const QVariant fileCost = lines.value(r, QStringLiteral("proCosts"));
        d.lines.append({shown(r, QStringLiteral("proName")), shown(r, QStringLiteral("podPurchaseNumber")),
                        shown(r, QStringLiteral("podPurchasePrice")),
                        db::value::isNull(fileCost) ? QString() : db::value::toCurrency(fileCost).toDisplayString(),
                        shown(r, QStringLiteral("podRemarks")), shown(r, QStringLiteral("jine"))});
    }
    // These texts exist only because setUpGrids() gives ID and podPurchaseNumber a footer summary.
    d.lineCount = lines.footerText(QStringLiteral("ID"));
    d.quantityTotal = lines.footerText(QStringLiteral("podPurchaseNumber"));
    // As the sales report's receivable, received and outstanding, without
    // a cost.
    const ReportTotals totals = reportTotals(QStringLiteral("0"));
    // The shared totals use the sales names, so receivable becomes payable and received becomes
    // paid.
    d.amountTotal = totals.amountTotal;
    d.payable = totals.receivable;
    d.paid = totals.received;
    d.outstanding = totals.outstanding;
    d.waysOfPayment = totals.waysOfPayment;
    d.userName = session().userName;
    return d;
}

void TPurchaseOrderForm1::PrintClick()
{
    // The data is collected once and captured by reference, so painting must finish before this
    // method returns. The second callback reads the order code from its box when it runs, not from
    // the collected data.
    const PurchaseReportData data = reportData();
    printReport([&data](QPagedPaintDevice& device) { paintTableReport(device, purchaseReport(data)); },
                [this] { store_.recordPrint(ui->orderCodeBox->text()); });
}

} // namespace kx::orders
