#include "browse/CustomerTransfer.h"

#include "db/Transaction.h"

namespace kx::browse {

namespace {

// The update itself decides, so a customer whose balance changed since the
// list was read is judged by what is stored now.
const QString MoveSql = QStringLiteral(
    "UPDATE CustomerFile SET cus_staID = ? WHERE cusID = ? AND (? = 1 OR COALESCE(cusShangQian, 0) = 0)");

db::Params moveParams(const QString& customer, const QString& target, bool includeUnsettled)
{
    return {target, customer, includeUnsettled ? 1 : 0};
}

} // namespace

TransferOutcome transferCustomer(db::Connection& c, const QString& customer, const QString& target,
                                 bool includeUnsettled)
{
    if (c.execute(MoveSql, moveParams(customer, target, includeUnsettled)) > 0)
        return TransferOutcome::Moved;
    // Only a customer the update left costs a second look, to tell why.
    const bool exists =
        db::value::toInt64(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile WHERE cusID = ?"), {customer})) > 0;
    return exists ? TransferOutcome::LeftUnsettled : TransferOutcome::NotFound;
}

int transferCustomers(db::Connection& c, const QStringList& customers, const QString& target, bool includeUnsettled,
                      const std::function<void(int done, int total)>& progress)
{
    int moved = 0;
    db::inTransaction(c, [&] {
        moved = 0;
        // One statement for the whole list; why a customer stayed is not asked.
        const std::unique_ptr<db::PreparedStatement> move = c.prepare(MoveSql);
        const int total = static_cast<int>(customers.size());
        for (int i = 0; i < total; ++i) {
            if (move->execute(moveParams(customers.at(i), target, includeUnsettled)) > 0)
                ++moved;
            if (progress)
                progress(i + 1, total);
        }
    });
    return moved;
}

QStringList customersOf(db::Connection& c, const db::ListStatement& list)
{
    QString sql = QStringLiteral("SELECT v.cusID FROM ") + list.from;
    if (!list.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + list.where;
    sql += QStringLiteral(" ORDER BY v.ID");
    const db::ResultSet rows = c.query(sql, list.params);
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << db::value::toText(rows.valueAt(r, 0));
    return codes;
}

} // namespace kx::browse
