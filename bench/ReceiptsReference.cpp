/*
 * Recomputes order totals and the cost shares of sales lines by visiting one order at a time.
 * Sales and purchases share one routine, with table and column names supplied by an
 * OrderTotalsTables. The apportionment divides by the totals as stored in SalesOrder, so the
 * receipts benchmark runs the receipts walk before it. None of the functions opens a transaction,
 * which leaves the caller to choose between one commit and many.
 */
#include "bench/ReceiptsReference.h"

#include "orders/ReceiptsRefresh.h"

namespace kx::bench {

namespace {

// SUM over no rows is null, so an order without lines or payments gets 0 here.
QVariant zeroIfNull(const QVariant& v)
{
    return db::value::isNull(v) ? QVariant::fromValue(qint64{0}) : v;
}

} // namespace

void refreshOrderTotalsRowByRow(db::Connection& c, const orders::OrderTotalsTables& t)
{
    const db::Dialect& d = c.dialect();
    const QString orders = QLatin1String(t.orders);
    c.execute(QStringLiteral("UPDATE %1 SET %2 = 0, %3 = 0, %4 = 0")
                  .arg(orders, QLatin1String(t.due), QLatin1String(t.paid), QLatin1String(t.outstanding)));

    const QString due = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(d.money(QStringLiteral("SUM(%1)").arg(orders::lineAmountSql(t)), 2),
                                 QLatin1String(t.lines), QLatin1String(t.lineOrder));
    const QString paid = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                             .arg(d.money(QStringLiteral("SUM(%1)").arg(QLatin1String(t.money)), 2),
                                  QLatin1String(t.payments), QLatin1String(t.paymentOrder));
    const QString write = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE ID = ?")
                              .arg(orders, QLatin1String(t.due), QLatin1String(t.paid));
    const db::ResultSet rows =
        c.query(QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(QLatin1String(t.code), orders));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant code = rows.valueAt(r, 1);
        // Sums are found by the order's code but written by ID, so orders sharing a code would
        // each receive the full sums.
        c.execute(write, {zeroIfNull(c.scalar(due, {code})), zeroIfNull(c.scalar(paid, {code})), rows.valueAt(r, 0)});
    }

    // Has to follow the loop, since it reads the two sums just written: 19.70 due and 12.50 paid
    // leave 7.20.
    c.execute(QStringLiteral("UPDATE %1 SET %2 = %3")
                  .arg(orders, QLatin1String(t.outstanding),
                       d.money(QStringLiteral("%1 - %2").arg(QLatin1String(t.due), QLatin1String(t.paid)), 2)));
}

void refreshReceiptsRowByRow(db::Connection& c)
{
    refreshOrderTotalsRowByRow(c, orders::SalesTotals);
}

void refreshPayablesRowByRow(db::Connection& c)
{
    refreshOrderTotalsRowByRow(c, orders::PurchaseTotals);
}

void apportionCostsRowByRow(db::Connection& c)
{
    const db::Dialect& d = c.dialect();
    // Lines whose sod_salID matches no order are not touched by the loop and keep these zeros.
    c.execute(QStringLiteral("UPDATE SalesOrderDetails SET sodCostsApportionmentWL = 0, "
                             "sodCostsApportionmentQT = 0, sodCostsApportionmentYSK = 0"));

    const auto shareSql = [&](const char* column) {
        return QStringLiteral("UPDATE SalesOrderDetails SET %1 = %2 WHERE sod_salID = ?")
            .arg(QLatin1String(column),
                 d.money(QStringLiteral("%1 * CAST(? AS DOUBLE PRECISION)").arg(orders::lineAmountSql())));
    };
    const QString wl = shareSql("sodCostsApportionmentWL");
    const QString qt = shareSql("sodCostsApportionmentQT");
    const QString ysk = shareSql("sodCostsApportionmentYSK");
    const db::ResultSet orders = c.query(QStringLiteral(
        "SELECT salID, salYingShou, salLogisticsCost, salOtherCharges, salYiShou FROM SalesOrder ORDER BY ID"));
    for (int r = 0; r < orders.rowCount(); ++r) {
        const QVariant code = orders.valueAt(r, 0);
        const double receivable = db::value::toDouble(orders.valueAt(r, 1));
        // The share of a cost in the receivable; a receivable of 0 gives 0 instead of a division
        // by zero. With 200 receivable and a cost of 30 the factor is 0.15, so a line of 80
        // carries 12.
        const auto factor = [&](int column) {
            return receivable != 0 ? db::value::toDouble(orders.valueAt(r, column)) / receivable : 0.0;
        };
        const double fWL = factor(2), fQT = factor(3), fYSK = factor(4);
        c.execute(wl, {fWL, code});
        c.execute(qt, {fQT, code});
        c.execute(ysk, {fYSK, code});
    }
}

} // namespace kx::bench
