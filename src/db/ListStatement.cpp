#include "db/ListStatement.h"

#include <QRegularExpression>

namespace kx::db {
namespace {

void requireName(const QString& name, const char* what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("列表的%1不是列名: %2").arg(QString::fromUtf8(what), name));
}

QString column(const QString& name)
{
    return QStringLiteral("kx_list.") + name;
}

QString direction(bool descending)
{
    return descending ? QStringLiteral(" DESC") : QString();
}

} // namespace

ListSql::ListSql(const Dialect& dialect, ListStatement statement) : dialect_(dialect), s_(std::move(statement))
{
    requireName(s_.key, "键");
    static const QRegularExpression qualified(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    if (!s_.keyExpression.isEmpty() && !qualified.match(s_.keyExpression).hasMatch())
        throw DbError(QStringLiteral("列表的键不是列名: %1").arg(s_.keyExpression));
    if (!s_.sortColumn.isEmpty())
        requireName(s_.sortColumn, "排序列");
    for (const QString& sum : s_.sums)
        requireName(sum, "合计列");
}

QString ListSql::derived(bool withCondition) const
{
    QString inner = QStringLiteral("SELECT %1 FROM %2").arg(s_.columns, s_.from);
    if (withCondition && !s_.where.trimmed().isEmpty())
        inner += QStringLiteral(" WHERE ") + s_.where;
    return QStringLiteral("(%1) kx_list").arg(inner);
}

// Null sorts as the smallest value on both kinds (the server's default is
// the opposite), and the key breaks every tie, so the order is total.
QString ListSql::orderBy() const
{
    QString order = QStringLiteral(" ORDER BY ");
    if (!s_.sortColumn.isEmpty()) {
        QString sort = column(s_.sortColumn);
        if (s_.sortIsText)
            sort = dialect_.codePointOrder(sort);
        order += sort + direction(s_.sortDescending);
        // The embedded kind already sorts null as the smallest value.
        if (dialect_.kind() == Kind::Server)
            order += s_.sortDescending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        order += QStringLiteral(", ");
    }
    return order + column(s_.key) + direction(s_.keyDescending);
}

BoundSql ListSql::keys() const
{
    if (s_.sortColumn.isEmpty()) {
        // In key order the statement is written against the tables
        // themselves: the embedded kind then reads the keys from an index
        // that covers the key and the visibility chain, without the rows (a
        // derived table of every column keeps it on the table).
        const QString key = s_.keyExpression.isEmpty() ? s_.key : s_.keyExpression;
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(key, s_.from);
        if (!s_.where.trimmed().isEmpty())
            sql += QStringLiteral(" WHERE ") + s_.where;
        return {sql + QStringLiteral(" ORDER BY ") + key + direction(s_.keyDescending), s_.params};
    }
    return {QStringLiteral("SELECT %1 FROM %2%3").arg(column(s_.key), derived(), orderBy()), s_.params};
}

BoundSql ListSql::firstRows(int rows) const
{
    if (s_.sortColumn.isEmpty() && !s_.where.trimmed().isEmpty()) {
        // A condition that an index answers out of key order (a date range)
        // would otherwise sort every matching row with all its columns: the
        // first keys are found narrow, then only their rows are read.
        const BoundSql first = keys();
        return {QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)%4")
                    .arg(derived(false), column(s_.key), dialect_.limit(first.sql, rows), orderBy()),
                first.params};
    }
    return {dialect_.limit(QStringLiteral("SELECT * FROM %1%2").arg(derived(), orderBy()), rows), s_.params};
}

BoundSql ListSql::rowsOfKeys(const std::vector<qint64>& keys) const
{
    BoundSql out{QStringLiteral("SELECT * FROM %1 WHERE %2 IN (").arg(derived(), column(s_.key)), s_.params};
    for (size_t i = 0; i < keys.size(); ++i) {
        out.sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        out.params << QVariant::fromValue(keys[i]);
    }
    out.sql += QLatin1Char(')');
    if (keys.empty())
        out.sql = QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(derived());
    return out;
}

BoundSql ListSql::rowOfKey(qint64 key) const
{
    return {QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(derived(false), column(s_.key)),
            {QVariant::fromValue(key)}};
}

BoundSql ListSql::firstKeyWhere(const QString& name, const QVariant& value, bool prefix) const
{
    requireName(name, "查找列");
    BoundSql out{QString(), s_.params};
    QString condition;
    if (prefix) {
        condition = dialect_.prefixCondition(column(name));
        out.params << Dialect::likePrefix(value.toString());
    } else {
        condition = column(name) + QStringLiteral(" = ?");
        out.params << value;
    }
    out.sql = dialect_.limit(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3%4").arg(column(s_.key), derived(), condition, orderBy()), 1);
    return out;
}

BoundSql ListSql::totals() const
{
    QString select = QStringLiteral("SELECT COUNT(*)");
    for (const QString& sum : s_.sums)
        select += QStringLiteral(", ") + dialect_.money(QStringLiteral("SUM(%1)").arg(column(sum)));
    return {select + QStringLiteral(" FROM ") + derived(), s_.params};
}

} // namespace kx::db
