#pragma once

#include "db/Connection.h"
#include "db/ListStatement.h"
#include "db/Visibility.h"
#include "orders/SalesOrderStore.h"

#include <QDate>
#include <QString>

namespace kx::orders {

// The statistics inclusion filter of the order list ("所有", "已纳入", "已剔除").
enum class Inclusion { All, Included, Excluded };

// What narrows the order list: a status filter, a date query, a text or a
// carrier search. A later one replaces the earlier; only the inclusion
// filter joins them.
struct OrderSelection {
    enum class Kind {
        None,
        Nothing,         // "全不选": an empty list
        SendStatus,      // text = "已发送" or "未发送"
        SendOther,       // the send status is none of those two
        OrderStatus,     // text = one of orderStates()
        OrderOther,      // the order status is none of orderStates()
        Settled,
        Unsettled,
        ShortName,       // the customer's short name begins with text; empty text = no condition
        LogisticsNumber, // the waybill number begins with text; empty text = no condition
        Carrier,         // the carrier is text; empty text = no carrier stored
        ThisYear,
        ThisMonth,
        Today,
        DateRange,       // from, to: "yyyy-MM-dd", either or both empty
    };
    Kind kind = Kind::None;
    QString text;
    QString from, to;
};

// The selection's condition on the order list's columns (s = SalesOrder,
// c = CustomerFile, f = StaffFile) for a database kind; every value bound.
// `today` is the client's date, which the server kind sends; the embedded
// kind takes the date from the database's clock.
//  - Texts compare exactly; prefix searches ignore case and take "%", "_",
//    quotes and backslashes literally.
//  - An outstanding amount never computed (null) counts as settled, as it
//    adds nothing to the footer's outstanding total either.
//  - Year, month, day and the date query cover whole days: an order at
//    15:00 on the "止" date is within the query.
//  - The date query's texts that are no date give an empty list. On the
//    server kind the query also leaves out the orders of the reserved staff
//    record "00000000" and of customers without a staff member.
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
