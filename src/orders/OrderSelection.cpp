#include "orders/OrderSelection.h"

#include "orders/ChooserLookup.h"
#include "orders/SalesOrderStore.h"

namespace kx::orders {

namespace {

using Kind = OrderSelection::Kind;

QString n(const char* name) { return QLatin1String(name); }

const QStringList& purchaseStates()
{
    static const QStringList states = {QStringLiteral("执行中"), QStringLiteral("已结束")};
    return states;
}

// The staff record every hierarchy hangs under; the server kind's date
// query of the sales list leaves its customers' orders out.
const QString ReservedStaff = QStringLiteral("00000000");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The period conditions compare the stored date-time with the start of the
// period and of the next one, so the date index reads a range (a function
// of the column would make it read every row). The embedded kind keeps
// "yyyy-MM-dd HH:mm:ss" text: a bare "yyyy-MM-dd" bound sorts before every
// time of its day and after every time of the day before.
db::SqlCondition embeddedPeriod(const QString& column, const QString& modifier, const QString& next)
{
    return {QStringLiteral("%1 >= date('now', 'localtime'%2) AND %1 < date('now', 'localtime'%2, '%3')")
                .arg(column, modifier, next),
            {}};
}

} // namespace

db::SqlCondition periodCondition(const db::Dialect& dialect, const QString& column, Kind kind, const QDate& today)
{
    if (dialect.kind() == db::Kind::Embedded) {
        switch (kind) {
        case Kind::ThisYear:
            return embeddedPeriod(column, QStringLiteral(", 'start of year'"), QStringLiteral("+1 year"));
        case Kind::ThisMonth:
            return embeddedPeriod(column, QStringLiteral(", 'start of month'"), QStringLiteral("+1 month"));
        default:
            return embeddedPeriod(column, QString(), QStringLiteral("+1 day"));
        }
    }
    // The server kind takes the client's date: the year and month as
    // numbers, the day as yyyy-mm-dd text.
    switch (kind) {
    case Kind::ThisYear:
        return {QStringLiteral("%1 >= make_date(CAST(? AS integer), 1, 1) "
                               "AND %1 < make_date(CAST(? AS integer) + 1, 1, 1)").arg(column),
                {today.year(), today.year()}};
    case Kind::ThisMonth:
        return {QStringLiteral("%1 >= make_date(CAST(? AS integer), CAST(? AS integer), 1) "
                               "AND %1 < make_date(CAST(? AS integer), CAST(? AS integer), 1) + interval '1 month'")
                    .arg(column),
                {today.year(), today.month(), today.year(), today.month()}};
    default:
        return {QStringLiteral("%1 >= CAST(? AS date) AND %1 < CAST(? AS date) + 1").arg(column),
                {today.toString(DateFormat), today.toString(DateFormat)}};
    }
}

namespace {

// "自" and "止" as whole days. The embedded kind has the database read the
// boxes' texts (a text that is no date gives null, so no row); the server
// kind sends the dates the client read, and a text that is no date gives
// an empty list the same way.
db::SqlCondition dateRange(const db::Dialect& dialect, const OrderListColumns& columns, const QString& fromText,
                           const QString& toText)
{
    const QString column = n(columns.date);
    const QString from = fromText.trimmed();
    const QString to = toText.trimmed();
    QStringList parts;
    db::Params params;
    if (dialect.kind() == db::Kind::Embedded) {
        if (!from.isEmpty()) {
            parts << QStringLiteral("%1 >= date(?)").arg(column);
            params << from;
        }
        if (!to.isEmpty()) {
            parts << QStringLiteral("%1 < date(?, '+1 day')").arg(column);
            params << to;
        }
        return {parts.join(QStringLiteral(" AND ")), params};
    }
    for (const auto& [text, bound] : {std::pair{from, QStringLiteral("%1 >= CAST(? AS date)").arg(column)},
                                      std::pair{to, QStringLiteral("%1 < CAST(? AS date) + 1").arg(column)}}) {
        if (text.isEmpty())
            continue;
        const QDate date = QDate::fromString(text, DateFormat);
        if (!date.isValid())
            return {QStringLiteral("1 = 0"), {}};
        parts << bound;
        params << date.toString(DateFormat);
    }
    if (columns.dateRangeNeedsStaff) {
        // Null for a customer without staff: the condition leaves those out too.
        parts << QStringLiteral("f.staID <> ?");
        params << ReservedStaff;
    }
    return {parts.join(QStringLiteral(" AND ")), params};
}

db::SqlCondition prefix(const db::Dialect& dialect, const QString& column, const QString& text)
{
    if (text.isEmpty())
        return {};
    return indexedPrefixCondition(dialect.kind(), column, text);
}

// A text column holding none of `values` (null and empty included).
db::SqlCondition noneOf(const QString& column, const QStringList& values)
{
    QStringList marks;
    db::Params params;
    for (const QString& v : values) {
        marks << QStringLiteral("?");
        params << v;
    }
    return {QStringLiteral("%1 IS NULL OR %1 NOT IN (%2)").arg(column, marks.join(QStringLiteral(", "))), params};
}

} // namespace

const OrderListColumns SalesListColumns{
    .date = "s.salDate", .sendStatus = "s.salSendStatus", .status = "s.salStatus", .outstanding = "s.salShangQian",
    .logisticsNumber = "s.salLogisticsNumber", .search = "s.salLogisticsCarrier",
    .shortName = "c.cusNameAbbreviation",
    .partyInShortName = "s.sal_cusID IN (SELECT cusID FROM CustomerFile WHERE %1)",
    .shortNameColumn = "cusNameAbbreviation", .states = &orderStates, .dateRangeNeedsStaff = true,
};

const OrderListColumns PurchaseListColumns{
    .date = "s.purDate", .sendStatus = "s.purSendStatus", .status = "s.purStatus", .outstanding = "s.purShangQian",
    .logisticsNumber = "s.purLogisticsNumber", .search = "u.supName",
    .shortName = "u.supNameAbbreviation",
    .partyInShortName = "s.pur_supID IN (SELECT supID FROM SupplierFile WHERE %1)",
    .shortNameColumn = "supNameAbbreviation", .states = &purchaseStates, .dateRangeNeedsStaff = false,
};

db::SqlCondition selectionCondition(const db::Dialect& dialect, const OrderListColumns& columns,
                                    const OrderSelection& selection, const QDate& today)
{
    switch (selection.kind) {
    case Kind::None:
        return {};
    case Kind::Nothing:
        return {QStringLiteral("s.ID = ?"), {0}};
    case Kind::SendStatus:
        return {n(columns.sendStatus) + QStringLiteral(" = ?"), {selection.text}};
    case Kind::SendOther:
        return noneOf(n(columns.sendStatus), sendStates());
    case Kind::OrderStatus:
        return {n(columns.status) + QStringLiteral(" = ?"), {selection.text}};
    case Kind::OrderOther:
        return noneOf(n(columns.status), columns.states());
    case Kind::Settled:
        return {QStringLiteral("%1 = ? OR %1 IS NULL").arg(n(columns.outstanding)), {0}};
    case Kind::Unsettled:
        return {QStringLiteral("%1 <> ?").arg(n(columns.outstanding)), {0}};
    case Kind::ShortName: {
        // The embedded kind keeps the outer join's order, so a condition on
        // the joined customer or supplier would walk every order and look
        // it up: it reads the short names' prefix index first. The server
        // plans the join better as it stands.
        if (dialect.kind() == db::Kind::Server)
            return prefix(dialect, n(columns.shortName), selection.text);
        db::SqlCondition c = prefix(dialect, n(columns.shortNameColumn), selection.text);
        if (!c.sql.isEmpty())
            c.sql = n(columns.partyInShortName).arg(c.sql);
        return c;
    }
    case Kind::LogisticsNumber:
        return prefix(dialect, n(columns.logisticsNumber), selection.text);
    case Kind::Carrier:
        if (selection.text.isEmpty())
            return {n(columns.search) + QStringLiteral(" IS NULL"), {}};
        return {n(columns.search) + QStringLiteral(" = ?"), {selection.text}};
    case Kind::ThisYear:
    case Kind::ThisMonth:
    case Kind::Today:
        return periodCondition(dialect, n(columns.date), selection.kind, today);
    case Kind::DateRange:
        return dateRange(dialect, columns, selection.from, selection.to);
    }
    return {};
}

void addCondition(db::SqlCondition& to, const db::SqlCondition& c)
{
    if (c.sql.isEmpty())
        return;
    if (!to.sql.isEmpty())
        to.sql += QStringLiteral(" AND ");
    to.sql += QLatin1Char('(') + c.sql + QLatin1Char(')');
    to.params << c.params;
}

} // namespace kx::orders
