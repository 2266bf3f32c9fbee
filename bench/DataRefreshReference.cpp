/*
 * Recomputes the stored hierarchy chains and money totals by reading each driving table once and
 * then querying and updating row by row. refreshDataRowByRow runs the groups a request asks for,
 * first hierarchy, then sales orders, then purchases, and stops at the first hierarchy failure.
 * The steps pass data through the database itself: staff totals add up customer columns, and
 * product shares divide product columns, so the order of the calls is part of the result.
 */
#include "bench/DataRefreshReference.h"

#include "bench/ReceiptsReference.h"

#include <QStringList>

namespace kx::bench {

namespace {

// Runs before the walk and again when it fails, so a failed refresh leaves no half-built chains.
// StaffFile.LeaderCode is left alone because the walk reads it; the LeaderCode of CustomerFile is
// only a copy.
void clearChains(db::Connection& c)
{
    c.execute(QStringLiteral("UPDATE StaffFile SET AllLeaderCode = NULL, AllLeaderVsSelfCode = NULL"));
    c.execute(QStringLiteral("UPDATE CustomerFile SET cus_staName = NULL, LeaderCode = NULL, AllLeaderCode = NULL, "
                             "AllLeaderVsSelfCode = NULL"));
}

QString cut(const QString& text)
{
    return db::value::cutToWidth(text, 200);
}

// Zeroes `targets` of `table`, then for each row with at least one row of
// `from` whose `fromKey` is its `key`, writes the sums of `sources`.
void sumsRowByRow(db::Connection& c, const QString& table, const QString& key, const QStringList& targets,
                  const QString& from, const QString& fromKey, const QStringList& sources, int decimals)
{
    // `targets` and `sources` are paired by index and must have the same length. The placeholders
    // follow that order too, with the row's ID last.
    const db::Dialect& d = c.dialect();
    QStringList zero, set, sums;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        zero << targets[i] + QStringLiteral(" = 0");
        set << targets[i] + QStringLiteral(" = ?");
        sums << d.money(QStringLiteral("SUM(COALESCE(%1, 0))").arg(sources[i]), decimals);
    }
    c.execute(QStringLiteral("UPDATE %1 SET %2").arg(table, zero.join(QStringLiteral(", "))));
    // An aggregate without GROUP BY returns one row even when nothing matches, so COUNT(*) comes
    // first to tell "no rows" from a sum of zero. A null key matches nothing, and that row keeps
    // its zeros.
    const QString read = QStringLiteral("SELECT COUNT(*), %1 FROM %2 WHERE %3 = ?")
                             .arg(sums.join(QStringLiteral(", ")), from, fromKey);
    const QString write =
        QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, set.join(QStringLiteral(", ")));
    const db::ResultSet rows = c.query(QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(key, table));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const db::ResultSet found = c.query(read, {rows.valueAt(r, 1)});
        if (db::value::toInt64(found.valueAt(0, 0)) == 0)
            continue;
        db::Params params;
        // Column 0 is the count, so the sums start at 1.
        for (int i = 1; i < found.columnCount(); ++i)
            params << found.valueAt(0, i);
        params << rows.valueAt(r, 0);
        c.execute(write, params);
    }
}

// Writes each product's `of` as a percentage of the sum over all products: 30 out of a total of
// 120 gives 25. Only `column` is written in the loop, so the total read beforehand stays valid.
void shareRowByRow(db::Connection& c, const QString& column, const QString& of)
{
    c.execute(QStringLiteral("UPDATE ProductFile SET %1 = 0").arg(column));
    const double total = db::value::toDouble(c.scalar(
        QStringLiteral("SELECT %1 FROM ProductFile").arg(c.dialect().money(QStringLiteral("SUM(%1)").arg(of)))));
    // Every share is already 0 here, and going on would divide by zero.
    if (total == 0)
        return;
    const QString write =
        QStringLiteral("UPDATE ProductFile SET %1 = CAST(COALESCE(%2, 0) AS DOUBLE PRECISION) * 100 / "
                       "CAST(? AS DOUBLE PRECISION) WHERE ID = ?")
            .arg(column, of);
    const db::ResultSet rows = c.query(QStringLiteral("SELECT ID FROM ProductFile ORDER BY ID"));
    for (int r = 0; r < rows.rowCount(); ++r)
        c.execute(write, {total, rows.valueAt(r, 0)});
}

} // namespace

// Climbs from each staff member to the top, one lookup per leader, and writes the chain to the
// member and to the customers he looks after. Returns false, with all chains null, when someone
// has more than maxLevels + 1 leaders on record.
bool refreshHierarchyRowByRow(db::Connection& c, int maxLevels)
{
    clearChains(c);
    const db::ResultSet staff =
        c.query(QStringLiteral("SELECT ID, staID, LeaderCode, staName FROM StaffFile ORDER BY ID"));
    const QString leaderOf = QStringLiteral("SELECT LeaderCode FROM StaffFile WHERE staID = ?");
    for (int r = 0; r < staff.rowCount(); ++r) {
        const QVariant self = staff.valueAt(r, 1);
        const QVariant leader = staff.valueAt(r, 2);
        QString chain;
        QVariant current = leader;
        for (int i = 0;;) {
            // Each leader is put in front, so the chain reads from the top down. If C is under A,
            // A under B and B under TOP, it grows from "A," to "B,A,".
            chain = db::value::toText(current) + QLatin1Char(',') + chain;
            const db::ResultSet found = c.query(leaderOf, {current});
            // A leader without a staff record ends the walk but stays in the chain. So a member
            // directly under TOP gets ",TOP," unless a staff record has that code.
            if (found.isEmpty())
                break;
            current = found.valueAt(0, 0);
            // `i` counts the leaders found before this one; with maxLevels 10 the twelfth one
            // fails. This also ends the walk when leaders form a circle.
            if (i > maxLevels) {
                clearChains(c);
                return false;
            }
            ++i;
            if (!db::value::isNull(current) && db::value::toText(current) == QLatin1String("TOP"))
                break;
        }
        // Commas on both sides enclose every code: C from the example above gets ",B,A," and, with
        // himself, ",B,A,C,".
        const QString all = QLatin1Char(',') + chain;
        const QString withSelf = all + db::value::toText(self) + QLatin1Char(',');
        c.execute(QStringLiteral("UPDATE StaffFile SET AllLeaderCode = ?, AllLeaderVsSelfCode = ? WHERE ID = ?"),
                  {cut(all), cut(withSelf), staff.valueAt(r, 0)});
        // Customers are matched by staff code, not by ID. If two staff rows share a code, the one
        // with the higher ID writes last and wins.
        c.execute(QStringLiteral("UPDATE CustomerFile SET LeaderCode = ?, AllLeaderCode = ?, AllLeaderVsSelfCode = ?, "
                                 "cus_staName = ? WHERE cus_staID = ?"),
                  {leader, cut(all), cut(withSelf), staff.valueAt(r, 3), self});
    }
    return true;
}

void refreshCustomerTotalsRowByRow(db::Connection& c)
{
    sumsRowByRow(c, QStringLiteral("CustomerFile"), QStringLiteral("cusID"), {"cusYingShou", "cusYiShou", "cusShangQian"},
                 QStringLiteral("SalesOrder"), QStringLiteral("sal_cusID"),
                 {"salYingShou", "salYiShou", "salShangQian"}, 2);
}

// Adds up the customer totals, not the orders, so refreshCustomerTotalsRowByRow has to run first.
void refreshStaffTotalsRowByRow(db::Connection& c)
{
    sumsRowByRow(c, QStringLiteral("StaffFile"), QStringLiteral("staID"), {"staYingShou", "staYiShou", "staShangQian"},
                 QStringLiteral("CustomerFile"), QStringLiteral("cus_staID"),
                 {"cusYingShou", "cusYiShou", "cusShangQian"}, 4);
}

void refreshSupplierTotalsRowByRow(db::Connection& c)
{
    sumsRowByRow(c, QStringLiteral("SupplierFile"), QStringLiteral("supID"), {"supYingShou", "supYiShou", "supShangQian"},
                 QStringLiteral("PurchaseOrder"), QStringLiteral("pur_supID"),
                 {"purYingShou", "purYiShou", "purShangQian"}, 4);
}

// Fills the sales and purchase sums per product, then the columns derived from them, and last the
// shares, which need every product finished.
void refreshProductFiguresRowByRow(db::Connection& c)
{
    const db::Dialect& d = c.dialect();
    c.execute(QStringLiteral("UPDATE ProductFile SET proYingShou = 0, proYiShou = 0, proShangQian = 0, "
                             "proInNumber = 0, proOutNumber = 0, proCunNumber = 0, proCorrespondingCost = 0, "
                             "proGrossProfit = 0"));
    // Cost is quantity times unit cost per line. A line of 3 at 10.00 with 45.00 in
    // sodCostsApportionmentYSK adds 30.00 to the cost and 15.00 to the gross profit.
    const QString cost = QStringLiteral("COALESCE(sodSalesNumber, 0) * COALESCE(sodCosts, 0)");
    const QString sales =
        QStringLiteral("SELECT COUNT(*), %1, %2, %3, %4, %5 FROM SalesOrderDetails WHERE sod_proID = ?")
            .arg(d.money(QStringLiteral("SUM(COALESCE(sodSalesNumber, 0))"), 2),
                 d.money(QStringLiteral("SUM(%1)").arg(orders::lineAmountSql())),
                 d.money(QStringLiteral("SUM(COALESCE(sodCostsApportionmentYSK, 0))")),
                 d.money(QStringLiteral("SUM(%1)").arg(cost)),
                 d.money(QStringLiteral("SUM(COALESCE(sodCostsApportionmentYSK, 0) - %1)").arg(cost)));
    const QString purchases = QStringLiteral("SELECT COUNT(*), %1 FROM PurchaseOrderDetails WHERE pod_proID = ?")
                                  .arg(d.money(QStringLiteral("SUM(COALESCE(podPurchaseNumber, 0))"), 2));
    const db::ResultSet products = c.query(QStringLiteral("SELECT ID, proID FROM ProductFile ORDER BY ID"));
    for (int r = 0; r < products.rowCount(); ++r) {
        const QVariant id = products.valueAt(r, 0);
        const db::ResultSet sold = c.query(sales, {products.valueAt(r, 1)});
        if (db::value::toInt64(sold.valueAt(0, 0)) > 0)
            c.execute(QStringLiteral("UPDATE ProductFile SET proOutNumber = ?, proYingShou = ?, proYiShou = ?, "
                                     "proCorrespondingCost = ?, proGrossProfit = ? WHERE ID = ?"),
                      {sold.valueAt(0, 1), sold.valueAt(0, 2), sold.valueAt(0, 3), sold.valueAt(0, 4),
                       sold.valueAt(0, 5), id});
        const db::ResultSet bought = c.query(purchases, {products.valueAt(r, 1)});
        if (db::value::toInt64(bought.valueAt(0, 0)) > 0)
            c.execute(QStringLiteral("UPDATE ProductFile SET proInNumber = ? WHERE ID = ?"), {bought.valueAt(0, 1), id});
    }
    // Derived from the sums just stored, so it must follow the loop. Nothing stops it going
    // negative: 10 bought and 12 sold leaves -2.
    c.execute(QStringLiteral("UPDATE ProductFile SET proCunNumber = %1, proShangQian = %2")
                  .arg(d.money(QStringLiteral("proInNumber - proOutNumber"), 2),
                       d.money(QStringLiteral("proYingShou - proYiShou"))));
    shareRowByRow(c, QStringLiteral("proYiShouBiLi"), QStringLiteral("proYiShou"));
    shareRowByRow(c, QStringLiteral("proGrossProfitBiLi"), QStringLiteral("proGrossProfit"));
}

orders::DataRefreshOutcome refreshDataRowByRow(db::Connection& c, const orders::DataRefreshRequest& request)
{
    if (request.staff) {
        const auto levels = orders::parseMaxLevels(request.maxLevels);
        if (!levels)
            return orders::DataRefreshOutcome::InvalidLevels;
        // A failure here returns before the order and purchase steps, which then do not run at
        // all.
        if (!refreshHierarchyRowByRow(c, *levels))
            return orders::DataRefreshOutcome::TooFewLevels;
    }
    if (request.orders) {
        refreshReceiptsRowByRow(c);
        apportionCostsRowByRow(c);
        refreshCustomerTotalsRowByRow(c);
        refreshStaffTotalsRowByRow(c);
    }
    // The product figures read sales lines as well but belong to this group, so a request for
    // orders alone does not run them. With both requested, the sales steps come first.
    if (request.purchases) {
        refreshPayablesRowByRow(c);
        refreshSupplierTotalsRowByRow(c);
        refreshProductFiguresRowByRow(c);
    }
    return orders::DataRefreshOutcome::Done;
}

} // namespace kx::bench
