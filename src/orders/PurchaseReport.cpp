/*
 * Turns the texts already formatted in PurchaseReportData into a TableReport, calculating nothing
 * itself. Rows and totals are matched to the columns purely by position.
 */
#include "orders/PurchaseReport.h"

namespace kx::orders {

TableReport purchaseReport(const PurchaseReportData& data)
{
    TableReport r;
    r.caption = QStringLiteral("凯迅采购单打印");
    r.headerText = data.headerText;
    r.printTime = data.printTime;
    r.sections = {{QStringLiteral("采购单信息"), data.orderInfo}};
    // Column order is the contract here: each row below and the totals must supply six cells in
    // this same sequence.
    r.columns = {{QStringLiteral("产品名称"), 40, false}, {QStringLiteral("数量"), 18, true},
                 {QStringLiteral("单价"), 20, true},      {QStringLiteral("档案成本"), 20, true},
                 {QStringLiteral("备注"), 0, false},      {QStringLiteral("总应付"), 22, true}};
    for (const PurchaseReportLine& line : data.lines)
        r.rows << QStringList{line.productName, line.quantity, line.price, line.fileCost, line.remarks, line.amount};
    // The three empty cells stand under price, file cost and remarks, so the amount total lands in
    // the last column. A lineCount of " 3 " gives "合计  3".
    r.totals = {QStringLiteral("合计  ") + data.lineCount.trimmed(), data.quantityTotal, {}, {}, {},
                data.amountTotal};
    r.summary = {{QStringLiteral("用户："), data.userName},
                 {QStringLiteral("本单应付"), data.payable},
                 {QStringLiteral("本单已付"), data.paid},
                 {QStringLiteral("本单待付"), data.outstanding},
                 {QStringLiteral("支付方式"), data.waysOfPayment}};
    return r;
}

} // namespace kx::orders
