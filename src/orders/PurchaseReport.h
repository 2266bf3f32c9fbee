#pragma once

#include "orders/OrderReport.h"

namespace kx::orders {

// One goods line of the purchase order report, formatted as the line grid
// shows it.
struct PurchaseReportLine {
    QString productName, quantity, price, fileCost, remarks, amount;
};

// Everything the purchase order report prints; the window fills it.
struct PurchaseReportData {
    QString headerText;
    QString printTime;
    // (caption, value) pairs of "采购单信息", in their printed order.
    QList<QPair<QString, QString>> orderInfo;
    QList<PurchaseReportLine> lines;
    // The "合计" row: line count, quantity and amount totals.
    QString lineCount, quantityTotal, amountTotal;
    QString userName, payable, paid, outstanding, waysOfPayment;
};

// The purchase order report: the caption "凯迅采购单打印", the section
// "采购单信息", the goods lines and "本单应付", "本单已付", "本单待付",
// "支付方式"; no cost or profit.
TableReport purchaseReport(const PurchaseReportData& data);

} // namespace kx::orders
