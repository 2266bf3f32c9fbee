#include "orders/SalesOrderConditions.h"

#include "orders/ChooserLookup.h"

namespace kx::orders {

namespace {

using Kind = OrderSelection::Kind;

// The staff record every hierarchy hangs under; the server kind's date
// query leaves its customers' orders out.
const QString ReservedStaff = QStringLiteral("00000000");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The period conditions compare the stored date-time with the start of the
// period and of the next one, so the date index reads a range (a function
// of the column would make it read every row). The embedded kind keeps
// "yyyy-MM-dd HH:mm:ss" text: a bare "yyyy-MM-dd" bound sorts before every
// time of its day and after every time of the day before.
db::SqlCondition embeddedPeriod(const QString& modifier, const QString& next)
{
    return {QStringLiteral("s.salDate >= date('now', 'localtime'%1) AND s.salDate < date('now', 'localtime'%1, '%2')")
                .arg(modifier, next),
            {}};
}

db::SqlCondition period(const db::Dialect& dialect, Kind kind, const QDate& today)
{
    if (dialect.kind() == db::Kind::Embedded) {
        switch (kind) {
        case Kind::ThisYear:
            return embeddedPeriod(QStringLiteral(", 'start of year'"), QStringLiteral("+1 year"));
        case Kind::ThisMonth:
            return embeddedPeriod(QStringLiteral(", 'start of month'"), QStringLiteral("+1 month"));
        default:
            return embeddedPeriod(QString(), QStringLiteral("+1 day"));
        }
    }
    // The server kind takes the client's date: the year and month as
    // numbers, the day as yyyy-mm-dd text.
    switch (kind) {
    case Kind::ThisYear:
        return {QStringLiteral("s.salDate >= make_date(CAST(? AS integer), 1, 1) "
                               "AND s.salDate < make_date(CAST(? AS integer) + 1, 1, 1)"),
                {today.year(), today.year()}};
    case Kind::ThisMonth:
        return {QStringLiteral("s.salDate >= make_date(CAST(? AS integer), CAST(? AS integer), 1) "
                               "AND s.salDate < make_date(CAST(? AS integer), CAST(? AS integer), 1) + interval '1 month'"),
                {today.year(), today.month(), today.year(), today.month()}};
    default:
        return {QStringLiteral("s.salDate >= CAST(? AS date) AND s.salDate < CAST(? AS date) + 1"),
                {today.toString(DateFormat), today.toString(DateFormat)}};
    }
}

// "自" and "止" as whole days. The embedded kind has the database read the
// boxes' texts (a text that is no date gives null, so no row); the server
// kind sends the dates the client read, and a text that is no date gives
// an empty list the same way.
db::SqlCondition dateRange(const db::Dialect& dialect, const QString& fromText, const QString& toText)
{
    const QString from = fromText.trimmed();
    const QString to = toText.trimmed();
    QStringList parts;
    db::Params params;
    if (dialect.kind() == db::Kind::Embedded) {
        if (!from.isEmpty()) {
            parts << QStringLiteral("s.salDate >= date(?)");
            params << from;
        }
        if (!to.isEmpty()) {
            parts << QStringLiteral("s.salDate < date(?, '+1 day')");
            params << to;
        }
        return {parts.join(QStringLiteral(" AND ")), params};
    }
    for (const auto& [text, bound] : {std::pair{from, QStringLiteral("s.salDate >= CAST(? AS date)")},
                                      std::pair{to, QStringLiteral("s.salDate < CAST(? AS date) + 1")}}) {
        if (text.isEmpty())
            continue;
        const QDate date = QDate::fromString(text, DateFormat);
        if (!date.isValid())
            return {QStringLiteral("1 = 0"), {}};
        parts << bound;
        params << date.toString(DateFormat);
    }
    // Null for a customer without staff: the condition leaves those out too.
    parts << QStringLiteral("f.staID <> ?");
    params << ReservedStaff;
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

void addCondition(db::SqlCondition& to, const db::SqlCondition& c)
{
    if (c.sql.isEmpty())
        return;
    if (!to.sql.isEmpty())
        to.sql += QStringLiteral(" AND ");
    to.sql += QLatin1Char('(') + c.sql + QLatin1Char(')');
    to.params << c.params;
}

} // namespace

db::SqlCondition selectionCondition(const db::Dialect& dialect, const OrderSelection& selection, const QDate& today)
{
    switch (selection.kind) {
    case Kind::None:
        return {};
    case Kind::Nothing:
        return {QStringLiteral("s.ID = ?"), {0}};
    case Kind::SendStatus:
        return {QStringLiteral("s.salSendStatus = ?"), {selection.text}};
    case Kind::SendOther:
        return noneOf(QStringLiteral("s.salSendStatus"), sendStates());
    case Kind::OrderStatus:
        return {QStringLiteral("s.salStatus = ?"), {selection.text}};
    case Kind::OrderOther:
        return noneOf(QStringLiteral("s.salStatus"), orderStates());
    case Kind::Settled:
        return {QStringLiteral("s.salShangQian = ? OR s.salShangQian IS NULL"), {0}};
    case Kind::Unsettled:
        return {QStringLiteral("s.salShangQian <> ?"), {0}};
    case Kind::ShortName: {
        // The embedded kind keeps the outer join's order, so a condition on
        // the joined customer would walk every order and look its customer
        // up: it reads the customers' prefix index first. The server plans
        // the join better as it stands.
        if (dialect.kind() == db::Kind::Server)
            return prefix(dialect, QStringLiteral("c.cusNameAbbreviation"), selection.text);
        db::SqlCondition c = prefix(dialect, QStringLiteral("cusNameAbbreviation"), selection.text);
        if (!c.sql.isEmpty())
            c.sql = QStringLiteral("s.sal_cusID IN (SELECT cusID FROM CustomerFile WHERE %1)").arg(c.sql);
        return c;
    }
    case Kind::LogisticsNumber:
        return prefix(dialect, QStringLiteral("s.salLogisticsNumber"), selection.text);
    case Kind::Carrier:
        if (selection.text.isEmpty())
            return {QStringLiteral("s.salLogisticsCarrier IS NULL"), {}};
        return {QStringLiteral("s.salLogisticsCarrier = ?"), {selection.text}};
    case Kind::ThisYear:
    case Kind::ThisMonth:
    case Kind::Today:
        return period(dialect, selection.kind, today);
    case Kind::DateRange:
        return dateRange(dialect, selection.from, selection.to);
    }
    return {};
}

db::SqlCondition inclusionCondition(const db::Dialect&, Inclusion inclusion)
{
    // Any value but 0 reads as yes, whichever kind wrote it.
    switch (inclusion) {
    case Inclusion::All:
        return {};
    case Inclusion::Included:
        return {QStringLiteral("s.salYn <> ?"), {0}};
    case Inclusion::Excluded:
        return {QStringLiteral("s.salYn = ? OR s.salYn IS NULL"), {0}};
    }
    return {};
}

bool takesInclusion(const OrderSelection& selection) { return selection.kind != OrderSelection::Kind::Today; }

db::ListStatement salesOrderList(const SalesOrderStore& store, const OrderSelection& selection, Inclusion inclusion,
                                 const QDate& today)
{
    const db::Dialect& dialect = store.connection().dialect();
    db::SqlCondition condition;
    addCondition(condition, selectionCondition(dialect, selection, today));
    if (takesInclusion(selection))
        addCondition(condition, inclusionCondition(dialect, inclusion));
    return store.orderList(condition);
}

void setIncluded(db::Connection& c, qint64 orderId, bool included)
{
    c.execute(QStringLiteral("UPDATE SalesOrder SET salYn = ? WHERE ID = ?"),
              {included ? c.dialect().trueValue() : 0, orderId});
}

} // namespace kx::orders
