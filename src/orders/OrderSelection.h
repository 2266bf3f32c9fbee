#pragma once

#include "db/Dialect.h"
#include "db/Visibility.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kx::orders {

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
        ShortName,       // the customer's or supplier's short name begins with text; empty text = no condition
        LogisticsNumber, // the waybill number begins with text; empty text = no condition
        Carrier,         // the drop-down search (the carrier, or the supplier's name) is text;
                         // empty text = none stored
        ThisYear,
        ThisMonth,
        Today,
        DateRange,       // from, to: "yyyy-MM-dd", either or both empty
    };
    Kind kind = Kind::None;
    QString text;
    QString from, to;
};

// The columns of an order list the selections test; the order table is
// `s` in both lists. Only the two lists below exist; every name is the
// program's own and goes into SQL as it stands.
struct OrderListColumns {
    const char* date;            // s.salDate
    const char* sendStatus;
    const char* status;
    const char* outstanding;
    const char* logisticsNumber;
    const char* search;          // the drop-down search's column
    const char* shortName;       // the joined short name (server kind)
    const char* partyInShortName; // the embedded kind's form: "<party> IN (SELECT <code> FROM <file> WHERE %1)"
    const char* shortNameColumn; // the short name inside that sub-select
    const QStringList& (*states)(); // the order states the status drop-down offers
    // The server kind's date query also leaves out the orders of the
    // reserved staff record and of customers without a staff member.
    bool dateRangeNeedsStaff;
};

extern const OrderListColumns SalesListColumns;
extern const OrderListColumns PurchaseListColumns;

// The selection's condition on an order list's columns for a database
// kind; every value bound. `today` is the client's date, which the server
// kind sends; the embedded kind takes the date from the database's clock.
//  - Texts compare exactly; prefix searches ignore case and take "%", "_",
//    quotes and backslashes literally.
//  - An outstanding amount never computed (null) counts as settled, as it
//    adds nothing to the footer's outstanding total either.
//  - Year, month, day and the date query cover whole days: an order at
//    15:00 on the "止" date is within the query.
//  - The date query's texts that are no date give an empty list.
db::SqlCondition selectionCondition(const db::Dialect& dialect, const OrderListColumns& columns,
                                    const OrderSelection& selection, const QDate& today);

// "本年" / "本月" / "本日" (kind ThisYear, ThisMonth or Today) on a date-time
// column: whole days, the server kind from the client's `today`, the
// embedded kind from the database's clock.
db::SqlCondition periodCondition(const db::Dialect& dialect, const QString& column, OrderSelection::Kind period,
                                 const QDate& today);

// Joins `c` to `to` with AND; an empty condition adds nothing.
void addCondition(db::SqlCondition& to, const db::SqlCondition& c);

} // namespace kx::orders
