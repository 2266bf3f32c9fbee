#include "browse/CustomerTransfer.h"

#include "db/Transaction.h"

namespace kx::browse {

namespace {

// The update itself decides, so a customer whose balance changed since the
// list was read is judged by what is stored now; only a customer it left
// costs a second look, to tell why.
TransferOutcome move(db::Connection& c, const QString& customer, const QString& target, bool includeUnsettled)
{
    const qint64 moved = c.execute(
        QStringLiteral("UPDATE CustomerFile SET cus_staID = ? WHERE cusID = ? AND (? = 1 OR COALESCE(cusShangQian, 0) = 0)"),
        {target, customer, includeUnsettled ? 1 : 0});
    if (moved > 0)
        return TransferOutcome::Moved;
    const bool exists =
        db::value::toInt64(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile WHERE cusID = ?"), {customer})) > 0;
    return exists ? TransferOutcome::LeftUnsettled : TransferOutcome::NotFound;
}

} // namespace

TransferOutcome transferCustomer(db::Connection& c, const QString& customer, const QString& target,
                                 bool includeUnsettled)
{
    return move(c, customer, target, includeUnsettled);
}

int transferCustomers(db::Connection& c, const QStringList& customers, const QString& target, bool includeUnsettled,
                      const std::function<void(int done, int total)>& progress)
{
    int moved = 0;
    db::inTransaction(c, [&] {
        moved = 0;
        const int total = static_cast<int>(customers.size());
        for (int i = 0; i < total; ++i) {
            if (move(c, customers.at(i), target, includeUnsettled) == TransferOutcome::Moved)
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
