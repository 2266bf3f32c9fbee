// "打印订单": the order report of the current order, filled from the
// window's boxes and grids, previewed first; a print run from the preview
// counts one print of the order.

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/CommonRoutines.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "orders/OrderReport.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kx::orders {

// Collects everything the report prints before any painting starts. The order's own fields are
// taken as the boxes show them, while the recipient's come from a fresh read of the database.
OrderReportData TSalesOrderForm1::reportData() const
{
    OrderReportData d;
    d.headerText = headerTextSetting();
    d.printTime = GetServerDateTime();
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    d.orderInfo = {
        {s("订单日期"), datePart(ui->salDateBox->text())},
        {s("产品发往"), ui->goodsSentToBox->text()},
        {s("物流选择"), ui->carrierBox->currentText()},
        {s("订单代码"), ui->orderCodeBox->text()},
        {s("发货日期"), datePart(ui->sendDateBox->text())},
        {s("物流单号"), ui->logisticsNumberBox->text()},
        {s("客户姓名"), ui->customerChooser->text()},
        {s("订单执行"), ui->statusBox->currentText()},
        {s("物流费用"), ui->logisticsCostBox->text()},
        {s("订单ID"), ui->orderIdBox->text()},
        {s("货物发送"), ui->sendStatusBox->currentText()},
        {s("其他费用"), ui->otherChargesBox->text()},
        {s("备注"), ui->remarksBox->toPlainText().trimmed()},
    };
    // The recipient comes from the order's customer until the waybill's
    // recipient panel is there; the express details stay empty.
    const db::ResultSet row = currentOrderId() ? store_.orderListRow(*currentOrderId()) : db::ResultSet();
    // Gives an empty text for each column when no order is current or its row is no longer found,
    // so the labels still print without values.
    auto customer = [&row](const char* column) {
        return row.isEmpty() ? QString() : db::value::toText(row.valueAt(0, QLatin1String(column)));
    };
    d.recipientInfo = {
        {s("客户姓名"), customer("cusName")},       {s("省"), customer("cusProvince")},
        {s("市"), customer("cusCity")},             {s("县"), customer("cusCounty")},
        {s("区/镇"), customer("cusDistrict")},      {s("移动电话"), customer("cusMobileTelephone")},
        {s("其他电话"), customer("cusOtherTelephone")}, {s("产品发往"), ui->goodsSentToBox->text()},
        {s("单位名称"), customer("cusUnitName")},
    };
    d.expressInfo = {{s("寄件日期"), {}}, {s("内件品名"), {}}, {s("数量"), {}},
                     {s("重量"), {}},     {s("保价费"), {}},   {s("资费"), {}}};
    const widgets::DataGrid& lines = *ui->lineGrid;
    auto cell = [&lines](int r, const char* field) { return lines.displayText(r, QLatin1String(field)); };
    for (int r = 0; r < lines.rowCount(); ++r) {
        // These two costs are not columns of the line grid, though lineView selects them. They are
        // therefore read as raw values and formatted here, and a null cost prints as nothing, not
        // as zero.
        const QVariant fileCost = lines.value(r, QStringLiteral("proCosts"));
        const QVariant unitCost = lines.value(r, QStringLiteral("sodCosts"));
        // The values are told apart by position only, so a new one must go in at the same place
        // here and where the report takes the line apart.
        d.lines.append({cell(r, "proName"), cell(r, "sodSalesNumber"), cell(r, "sodSalesPrice"), cell(r, "ChengBen"),
                        db::value::isNull(fileCost) ? QString() : db::value::toCurrency(fileCost).toDisplayString(),
                        db::value::isNull(unitCost) ? QString() : db::value::toCurrency(unitCost).toDisplayString(),
                        cell(r, "supName"), cell(r, "jine"), cell(r, "sodRemarks"), cell(r, "sod_proID")});
    }
    // Uses the totals the grid footer already shows, so paper and screen agree. The field names
    // must match the footer summaries set in setUpGrids.
    d.lineCount = lines.footerText(QStringLiteral("ID"));
    d.quantityTotal = lines.footerText(QStringLiteral("sodSalesNumber"));
    // Only the cost total is handed in; the amounts, the profit and the ways of payment come back
    // from the shared routine.
    const ReportTotals totals = reportTotals(lines.footerText(QStringLiteral("ChengBen")));
    d.amountTotal = totals.amountTotal;
    d.costTotal = totals.costTotal;
    d.profit = totals.profit;
    d.receivable = totals.receivable;
    d.received = totals.received;
    d.outstanding = totals.outstanding;
    d.waysOfPayment = totals.waysOfPayment;
    d.userName = session().userName;
    d.showCost = ui->costCheck->isChecked();
    return d;
}

void TSalesOrderForm1::PrintOrderClick()
{
    // A snapshot, so painting again for the preview or the printer gives the same content and the
    // same print time. The paint function holds it by reference, so it has to live until
    // printReport returns.
    const OrderReportData data = reportData();
    // The second function counts the print. It reads the order code from the box when it runs, not
    // from the snapshot.
    printReport([&data](QPagedPaintDevice& device) { paintOrderReport(device, data); },
                [this] { store_.recordPrint(ui->orderCodeBox->text(), PrintCounter::OrderReport); });
}

} // namespace kx::orders
