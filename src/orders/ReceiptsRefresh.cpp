#include "orders/ReceiptsRefresh.h"

#include "db/Transaction.h"
#include "orders/RefreshSql.h"

#include <QStringList>

namespace kx::orders {

using namespace refresh;

namespace {

// The factor `numerator` / salYingShou of the order row in scope, in
// floating point on both kinds (the embedded kind would otherwise divide
// whole numbers as integers), 0 when the receivable is 0.
QString factorSql(const char* numerator)
{
    return QStringLiteral("CASE WHEN COALESCE(salYingShou, 0) = 0 THEN CAST(0 AS DOUBLE PRECISION) "
                          "ELSE CAST(COALESCE(%1, 0) AS DOUBLE PRECISION) / CAST(salYingShou AS DOUBLE PRECISION) END")
        .arg(QLatin1String(numerator));
}

} // namespace

const OrderTotalsTables SalesTotals{
    .orders = "SalesOrder", .code = "salID",
    .due = "salYingShou", .paid = "salYiShou", .outstanding = "salShangQian",
    .lines = "SalesOrderDetails", .lineOrder = "sod_salID", .quantity = "sodSalesNumber", .price = "sodSalesPrice",
    .payments = "SalesOrderPayments", .paymentOrder = "sop_salID", .money = "sopMoney",
};

const OrderTotalsTables PurchaseTotals{
    .orders = "PurchaseOrder", .code = "purID",
    .due = "purYingShou", .paid = "purYiShou", .outstanding = "purShangQian",
    .lines = "PurchaseOrderDetails", .lineOrder = "pod_purID", .quantity = "podPurchaseNumber",
    .price = "podPurchasePrice",
    .payments = "PurchaseOrderPayments", .paymentOrder = "pop_purID", .money = "popMoney",
};

QString lineAmountSql(const OrderTotalsTables& t)
{
    return QStringLiteral("COALESCE(%1, 0) * COALESCE(%2, 0)")
        .arg(QLatin1String(t.quantity), QLatin1String(t.price));
}

QString lineAmountSql()
{
    return lineAmountSql(SalesTotals);
}

void refreshOrderTotals(db::Connection& connection, const OrderTotalsTables& t, const RefreshProgress& progress)
{
    const db::Dialect& d = connection.dialect();
    const db::Kind kind = connection.kind();
    const QString linesTotal = d.money(QStringLiteral("SUM(%1)").arg(lineAmountSql(t)), 2);
    const QString paymentsTotal = d.money(QStringLiteral("SUM(%1)").arg(QLatin1String(t.money)), 2);

    // Every order's new totals in one pass. The server sums each order's
    // lines and payments in one grouping each; its numeric sums are exact in
    // any order. The embedded kind keeps the look-up per order through the
    // code indexes: its sums are floating point, and the walk adds up each
    // order's rows in that order.
    QString totals;
    if (kind == db::Kind::Server) {
        totals = QStringLiteral("SELECT ID, %1, COALESCE(l.total, 0) AS due, COALESCE(p.total, 0) AS paid "
                                "FROM %4 "
                                "LEFT JOIN (SELECT %7, %2 AS total FROM %6 GROUP BY %7) l ON l.%7 = %5 "
                                "LEFT JOIN (SELECT %9, %3 AS total FROM %8 GROUP BY %9) p ON p.%9 = %5");
    } else {
        totals = QStringLiteral("SELECT ID, %1, "
                                "COALESCE((SELECT %2 FROM %6 WHERE %6.%7 = %4.%5), 0) AS due, "
                                "COALESCE((SELECT %3 FROM %8 WHERE %8.%9 = %4.%5), 0) AS paid "
                                "FROM %4");
    }
    const QString stored = QStringLiteral("%1 AS oldDue, %2 AS oldPaid, %3 AS oldOutstanding")
                               .arg(QLatin1String(t.due), QLatin1String(t.paid), QLatin1String(t.outstanding));
    totals = totals.arg(stored, linesTotal, paymentsTotal, QLatin1String(t.orders), QLatin1String(t.code),
                        QLatin1String(t.lines), QLatin1String(t.lineOrder), QLatin1String(t.payments),
                        QLatin1String(t.paymentOrder));
    // The outstanding amount from the new totals as rounded, which is what
    // the columns hold once written.
    const QStringList columns{QLatin1String(t.due), QLatin1String(t.paid), QLatin1String(t.outstanding)};
    const QString changed =
        QStringLiteral("SELECT ID, due AS %1, paid AS %2, outstanding AS %3 "
                       "FROM (SELECT t.*, %4 AS outstanding FROM (%5%6) t%6) c WHERE %7")
            .arg(columns[0], columns[1], columns[2], d.money(QStringLiteral("due - paid"), 2), totals, fence(kind),
                 anyDiffers(kind, {"oldDue", "oldPaid", "oldOutstanding"}, {"due", "paid", "outstanding"}));

    report(progress, 0);
    db::inTransaction(connection, [&] {
        writeChanged(connection, QLatin1String(t.orders), columns, changed, progress);
        report(progress, 95);
    });
    reportDone(progress);
}

void refreshReceipts(db::Connection& connection, const RefreshProgress& progress)
{
    refreshOrderTotals(connection, SalesTotals, progress);
}

void apportionCosts(db::Connection& connection, const RefreshProgress& progress)
{
    const db::Dialect& d = connection.dialect();
    const db::Kind kind = connection.kind();
    // Each order's three factors once, each line's amount once; a line of
    // no order has factors 0 and so shares 0.
    const auto share = [&](const char* factor) {
        return d.money(QStringLiteral("l.amount * COALESCE(s.%1, CAST(0 AS DOUBLE PRECISION))")
                           .arg(QLatin1String(factor)));
    };
    const QString shares =
        QStringLiteral("SELECT l.ID, l.sodCostsApportionmentWL AS oldWL, l.sodCostsApportionmentQT AS oldQT, "
                       "l.sodCostsApportionmentYSK AS oldYSK, %1 AS sodCostsApportionmentWL, "
                       "%2 AS sodCostsApportionmentQT, %3 AS sodCostsApportionmentYSK "
                       "FROM (SELECT ID, sod_salID, sodCostsApportionmentWL, sodCostsApportionmentQT, "
                       "sodCostsApportionmentYSK, CAST(%4 AS DOUBLE PRECISION) AS amount "
                       "FROM SalesOrderDetails%8) l "
                       "LEFT JOIN (SELECT salID, %5 AS wl, %6 AS qt, %7 AS ysk FROM SalesOrder%8) s "
                       "ON s.salID = l.sod_salID")
            .arg(share("wl"), share("qt"), share("ysk"), lineAmountSql(), factorSql("salLogisticsCost"),
                 factorSql("salOtherCharges"), factorSql("salYiShou"), serverFence(kind));
    const QStringList columns{"sodCostsApportionmentWL", "sodCostsApportionmentQT", "sodCostsApportionmentYSK"};
    const QString changed =
        QStringLiteral("SELECT ID, %1 FROM (%2%3) c WHERE %4")
            .arg(columns.join(QStringLiteral(", ")), shares, fence(kind),
                 anyDiffers(kind, {"oldWL", "oldQT", "oldYSK"}, columns));

    report(progress, 0);
    db::inTransaction(connection, [&] {
        writeChanged(connection, QStringLiteral("SalesOrderDetails"), columns, changed, progress);
        report(progress, 95);
    });
    reportDone(progress);
}

} // namespace kx::orders
