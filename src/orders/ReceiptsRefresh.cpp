#include "orders/ReceiptsRefresh.h"

#include "db/Transaction.h"

namespace kx::orders {

namespace {

void report(const RefreshProgress& progress, int percent)
{
    if (progress && !progress(percent))
        throw RefreshCancelled();
}

// The end is reported after COMMIT, when there is nothing left to stop.
void reportDone(const RefreshProgress& progress)
{
    if (progress)
        progress(100);
}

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

QString lineAmountSql()
{
    return QStringLiteral("COALESCE(sodSalesNumber, 0) * COALESCE(sodSalesPrice, 0)");
}

void refreshReceipts(db::Connection& connection, const RefreshProgress& progress)
{
    const db::Dialect& d = connection.dialect();
    report(progress, 0);
    db::inTransaction(connection, [&] {
        // Every order is written, so no order keeps totals of an earlier
        // refresh; the sums are looked up through the code indexes.
        connection.execute(
            QStringLiteral("UPDATE SalesOrder SET "
                           "salYingShou = COALESCE((SELECT %1 FROM SalesOrderDetails "
                           "WHERE SalesOrderDetails.sod_salID = SalesOrder.salID), 0), "
                           "salYiShou = COALESCE((SELECT %2 FROM SalesOrderPayments "
                           "WHERE SalesOrderPayments.sop_salID = SalesOrder.salID), 0)")
                .arg(d.money(QStringLiteral("SUM(%1)").arg(lineAmountSql()), 2),
                     d.money(QStringLiteral("SUM(sopMoney)"), 2)));
        report(progress, 80);
        // A second statement: within one UPDATE the embedded kind would
        // still see the old totals.
        connection.execute(QStringLiteral("UPDATE SalesOrder SET salShangQian = %1")
                               .arg(d.money(QStringLiteral("salYingShou - salYiShou"), 2)));
        report(progress, 95);
    });
    reportDone(progress);
}

void apportionCosts(db::Connection& connection, const RefreshProgress& progress)
{
    const db::Dialect& d = connection.dialect();
    const auto share = [&](const char* numerator) {
        return d.money(QStringLiteral("%1 * %2").arg(lineAmountSql(), factorSql(numerator)));
    };
    report(progress, 0);
    db::inTransaction(connection, [&] {
        // One look-up of the line's order (order codes are unique) serves
        // all three shares.
        connection.execute(QStringLiteral("UPDATE SalesOrderDetails SET (sodCostsApportionmentWL, "
                                          "sodCostsApportionmentQT, sodCostsApportionmentYSK) = "
                                          "(SELECT %1, %2, %3 FROM SalesOrder "
                                          "WHERE SalesOrder.salID = SalesOrderDetails.sod_salID)")
                               .arg(share("salLogisticsCost"), share("salOtherCharges"), share("salYiShou")));
        report(progress, 80);
        // Only a line of no order is left null: it has nothing to share.
        connection.execute(QStringLiteral("UPDATE SalesOrderDetails SET sodCostsApportionmentWL = 0, "
                                          "sodCostsApportionmentQT = 0, sodCostsApportionmentYSK = 0 "
                                          "WHERE sodCostsApportionmentWL IS NULL"));
        report(progress, 95);
    });
    reportDone(progress);
}

} // namespace kx::orders
