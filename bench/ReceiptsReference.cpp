#include "bench/ReceiptsReference.h"

#include "orders/ReceiptsRefresh.h"

namespace kx::bench {

namespace {

QVariant zeroIfNull(const QVariant& v)
{
    return db::value::isNull(v) ? QVariant::fromValue(qint64{0}) : v;
}

} // namespace

void refreshReceiptsRowByRow(db::Connection& c)
{
    const db::Dialect& d = c.dialect();
    c.execute(QStringLiteral("UPDATE SalesOrder SET salYingShou = 0, salYiShou = 0, salShangQian = 0"));

    const QString receivable = QStringLiteral("SELECT %1 FROM SalesOrderDetails WHERE sod_salID = ?")
                                   .arg(d.money(QStringLiteral("SUM(%1)").arg(orders::lineAmountSql()), 2));
    const QString received = QStringLiteral("SELECT %1 FROM SalesOrderPayments WHERE sop_salID = ?")
                                 .arg(d.money(QStringLiteral("SUM(sopMoney)"), 2));
    const db::ResultSet orders = c.query(QStringLiteral("SELECT ID, salID FROM SalesOrder ORDER BY ID"));
    for (int r = 0; r < orders.rowCount(); ++r) {
        const QVariant code = orders.valueAt(r, 1);
        c.execute(QStringLiteral("UPDATE SalesOrder SET salYingShou = ?, salYiShou = ? WHERE ID = ?"),
                  {zeroIfNull(c.scalar(receivable, {code})), zeroIfNull(c.scalar(received, {code})),
                   orders.valueAt(r, 0)});
    }

    c.execute(QStringLiteral("UPDATE SalesOrder SET salShangQian = %1")
                  .arg(d.money(QStringLiteral("salYingShou - salYiShou"), 2)));
}

void apportionCostsRowByRow(db::Connection& c)
{
    const db::Dialect& d = c.dialect();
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
