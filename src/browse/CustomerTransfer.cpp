#include "browse/CustomerTransfer.h"

#include "db/Transaction.h"

namespace kx::browse {

namespace {

// The update itself decides, so a customer whose balance changed since the
// list was read is judged by what is stored now.
TransferOutcome move(db::Connection& c, const QString& customer, const QString& target, bool includeUnsettled)
{
    const QVariant owed = c.scalar(QStringLiteral("SELECT COALESCE(cusShangQian, 0) FROM CustomerFile WHERE cusID = ?"),
                                   {customer});
    if (db::value::isNull(owed))
        return TransferOutcome::NotFound;
    if (!includeUnsettled && db::value::toCurrency(owed) != Currency())
        return TransferOutcome::LeftUnsettled;
    c.execute(QStringLiteral("UPDATE CustomerFile SET cus_staID = ? WHERE cusID = ?"), {target, customer});
    return TransferOutcome::Moved;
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
