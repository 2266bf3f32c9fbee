#pragma once

#include "db/Connection.h"
#include "db/ListStatement.h"
#include "db/Visibility.h"
#include "orders/SalesOrderStore.h"

#include <QDate>

namespace kx::orders {

enum class Inclusion { All, Included, Excluded };
struct OrderSelection {
    enum class Kind { None, Nothing, SendStatus, SendOther, OrderStatus, OrderOther, Settled, Unsettled,
                      ShortName, LogisticsNumber, Carrier, ThisYear, ThisMonth, Today, DateRange };
    Kind kind = Kind::None;
    QString text;
    QString from, to;
};
db::SqlCondition selectionCondition(const db::Dialect& dialect, const OrderSelection& selection, const QDate& today);
db::SqlCondition inclusionCondition(const db::Dialect& dialect, Inclusion inclusion);
bool takesInclusion(const OrderSelection& selection);
db::ListStatement salesOrderList(const SalesOrderStore& store, const OrderSelection& selection, Inclusion inclusion,
                                 const QDate& today);
void setIncluded(db::Connection& c, qint64 orderId, bool included);

} // namespace kx::orders
