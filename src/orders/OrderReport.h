#pragma once

#include "db/Connection.h"
#include "text/Currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace kx::orders {

// A printed order report: the header band, sections of caption/value
// pairs, a table of lines with its column titles on every page and a totals
// row, then the summary pairs. Every text is already formatted.
struct ReportColumn {
    QString title;
    double widthMm = 0;  // 0: takes what the other columns leave
    bool rightAligned = false;
};
struct ReportSection {
    QString title;
    QList<QPair<QString, QString>> pairs; // three to a row
};
struct TableReport {
    QString caption;     // small, top right
    QString headerText;  // large, centred
    QString printTime;
    QList<ReportSection> sections;
    QList<ReportColumn> columns;
    QList<QStringList> rows;   // one text per column
    QStringList totals;        // the "合计" row, one text per column
    QList<QPair<QString, QString>> summary;
};

// Draws a report on a paged device (QPrinter, QPdfWriter): A4 portrait,
// 13.97 mm margins on every side, the header band and the sections on the
// first page, the column titles on every page, the totals and the summary
// after the last line. A row taller than a page is continued on the next
// one. Needs a QGuiApplication (fonts). Raises std::runtime_error when the
// device cannot be painted on (a PDF file that cannot be written).
void paintTableReport(QPagedPaintDevice& device, const TableReport& report);
void writeTableReportPdf(const QString& path, const TableReport& report);

// One goods line as the report prints it: every value already formatted as
// the line grid shows it.
struct OrderReportLine {
    QString productName, quantity, price, totalCost, fileCost, unitCost, supplierName, amount, remarks, productCode;
};

// Everything the order report prints. The window fills it from its boxes,
// grids and the settings; the report itself reads nothing.
struct OrderReportData {
    QString headerText;
    QString printTime;
    // (caption, value) pairs of "订单信息", "收件人信息" and "快递信息", in the
    // order they are printed (three pairs to a row).
    QList<QPair<QString, QString>> orderInfo, recipientInfo, expressInfo;
    QList<OrderReportLine> lines;
    // The "合计" row.
    QString lineCount, quantityTotal, amountTotal, costTotal;
    QString userName, profit, receivable, received, outstanding, waysOfPayment;
    // "成本": the cost columns, the cost total and the profit are printed
    // and the product code is not; otherwise the other way round.
    bool showCost = false;
};

// The footer values the report derives from the line grid's footer and the
// order's receipts.
struct ReportTotals {
    QString amountTotal, costTotal; // "%8.0f" (right-aligned), "0" when the footer text is no number
    QString profit, receivable, received, outstanding, waysOfPayment;
};

// The amount and cost totals are rounded the way C's "%8.0f" rounds; profit
// (amount - cost) and outstanding (amount - received) are computed from the
// rounded totals and carry no decimals either. The receivable is the amount
// footer text as the grid shows it. Ways of payment: each one not seen yet
// goes in front, so the most recently read comes first ("A","B","A" ->
// "B,A"); receipts without a way of payment add nothing.
ReportTotals computeReportTotals(const QString& amountFooterText, const QString& costFooterText,
                                 const QList<Currency>& receiptAmounts, const QStringList& waysOfPaymentInReadOrder);

// The sales order report as a table report (see paintTableReport).
void paintOrderReport(QPagedPaintDevice& device, const OrderReportData& data);

// The report as a PDF file at `path`. Raises std::runtime_error on failure.
void writeOrderReportPdf(const QString& path, const OrderReportData& data);

// After a completed print run: the order's print counter goes up by one
// (null counts as 0) and its print date becomes the server's clock.
void recordOrderPrint(db::Connection& c, const QString& orderCode);

} // namespace kx::orders
