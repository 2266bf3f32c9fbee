#pragma once

#include "db/Connection.h"
#include "db/ListStatement.h"
#include "db/Visibility.h"
#include "orders/OrderSelection.h"
#include "orders/SalesOrderStore.h"

#include <QDate>
#include <QString>

namespace kx::orders {

// The statistics inclusion filter of the order list ("所有", "已纳入", "已剔除").
enum class Inclusion { All, Included, Excluded };

// The sales list's selection condition (s = SalesOrder, c = CustomerFile,
// f = StaffFile), as described at the general one. On the server kind the
// date query also leaves out the orders of the reserved staff record
// "00000000" and of customers without a staff member.
db::SqlCondition selectionCondition(const db::Dialect& dialect, const OrderSelection& selection, const QDate& today);
// The inclusion filter's condition; a null flag counts as excluded.
db::SqlCondition inclusionCondition(const db::Dialect& dialect, Inclusion inclusion);
// Every list but "本日订单" also takes the inclusion filter.
bool takesInclusion(const OrderSelection& selection);
// The whole list: the store's visibility, the selection and the inclusion
// filter (when the selection takes it).
db::ListStatement salesOrderList(const SalesOrderStore& store, const OrderSelection& selection, Inclusion inclusion,
                                 const QDate& today);
// "纳入" / "剔除": the statistics flag of the order with this ID.
void setIncluded(db::Connection& c, qint64 orderId, bool included);

} // namespace kx::orders
