#include "orders/SalesOrderConditions.h"

namespace kx::orders {

db::SqlCondition selectionCondition(const db::Dialect&, const OrderSelection&, const QDate&) { return {}; }
db::SqlCondition inclusionCondition(const db::Dialect&, Inclusion) { return {}; }
bool takesInclusion(const OrderSelection& s) { return s.kind != OrderSelection::Kind::Today; }
db::ListStatement salesOrderList(const SalesOrderStore& store, const OrderSelection&, Inclusion, const QDate&)
{
    return store.orderList();
}
void setIncluded(db::Connection& c, qint64 orderId, bool included)
{
    c.execute(QStringLiteral("UPDATE SalesOrder SET salYn = ? WHERE ID = ?"), {included ? 1 : 0, orderId});
}

} // namespace kx::orders
