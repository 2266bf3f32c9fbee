#include "db/Dialect.h"

#include <algorithm>

namespace kx::db {
namespace {

const QString Escape = QStringLiteral(" ESCAPE '\\'");

class SqliteDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::Embedded; }
    QString serverTimeSql() const override { return QStringLiteral("SELECT datetime('now', 'localtime')"); }
    int trueValue() const override { return -1; }
    QString todayCondition(const QString& c) const override
    {
        return QStringLiteral("date(%1) = date('now', 'localtime')").arg(c);
    }
    QString thisMonthCondition(const QString& c) const override
    {
        return QStringLiteral("strftime('%Y-%m', %1) = strftime('%Y-%m', 'now', 'localtime')").arg(c);
    }
    QString thisYearCondition(const QString& c) const override
    {
        return QStringLiteral("strftime('%Y', %1) = strftime('%Y', 'now', 'localtime')").arg(c);
    }
    // Date-times are stored as "yyyy-MM-dd HH:mm:ss" text; datetime() brings
    // shorter forms ("yyyy-MM-dd") to the same shape.
    QString textToDateTime(const QString& e) const override { return QStringLiteral("datetime(%1)").arg(e); }
    QString prefixCondition(const QString& c) const override { return c + QStringLiteral(" LIKE ?") + Escape; }
    QString containsCondition(const QString& c) const override { return QStringLiteral("instr(%1, ?) > 0").arg(c); }
    QString lockTableForWritingSql(const QString&) const override { return {}; }

protected:
    // Rounding works on the amount in ten-thousandths, a whole number that
    // a double holds exactly: the residue of binary arithmetic goes first,
    // and a half at the last kept decimal stays a half (ROUND(x, n) would
    // round the binary value, 10.0049999... for 10.005).
    QString roundMoney(const QString& e, int decimals) const override
    {
        const QString tenThousandths = QStringLiteral("ROUND((%1) * 10000)").arg(e);
        if (decimals == 4)
            return tenThousandths + QStringLiteral(" / 10000.0");
        const QString dropped = QStringLiteral("1") + QString(4 - decimals, QLatin1Char('0'));
        const QString kept = QStringLiteral("1") + QString(decimals, QLatin1Char('0'));
        return QStringLiteral("ROUND(%1 / %2.0) / %3.0").arg(tenThousandths, dropped, kept);
    }
};

class PostgresDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::Server; }
    QString serverTimeSql() const override
    {
        return QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')");
    }
    int trueValue() const override { return 1; }
    QString todayCondition(const QString& c) const override
    {
        return QStringLiteral("CAST(%1 AS date) = CURRENT_DATE").arg(c);
    }
    QString thisMonthCondition(const QString& c) const override
    {
        return QStringLiteral("date_trunc('month', %1) = date_trunc('month', LOCALTIMESTAMP)").arg(c);
    }
    QString thisYearCondition(const QString& c) const override
    {
        return QStringLiteral("date_trunc('year', %1) = date_trunc('year', LOCALTIMESTAMP)").arg(c);
    }
    QString textToDateTime(const QString& e) const override
    {
        return QStringLiteral("CAST(%1 AS timestamp)").arg(e);
    }
    QString prefixCondition(const QString& c) const override { return c + QStringLiteral(" ILIKE ?") + Escape; }
    QString containsCondition(const QString& c) const override
    {
        return QStringLiteral("strpos(%1, CAST(? AS text)) > 0").arg(c);
    }
    // Read committed lets two transactions read the same maximum; SHARE ROW
    // EXCLUSIVE conflicts with itself and with every INSERT, UPDATE and DELETE.
    QString lockTableForWritingSql(const QString& table) const override
    {
        return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table);
    }

protected:
    // round() takes numeric only: a floating-point operand is cast first.
    QString roundMoney(const QString& e, int decimals) const override
    {
        return QStringLiteral("ROUND(CAST(%1 AS numeric), %2)").arg(e).arg(decimals);
    }
};

} // namespace

QString Dialect::escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// Both kinds write LIMIT after the statement and quote names in double quotes.
QString Dialect::limit(const QString& select, int rows) const
{
    return QStringLiteral("%1 LIMIT %2").arg(select).arg(rows);
}

QString Dialect::quoteIdentifier(const QString& identifier) const
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString Dialect::codePointOrder(const QString& expression) const
{
    return kind() == Kind::Server ? expression + QStringLiteral(" COLLATE \"C\"") : expression;
}

QString Dialect::money(const QString& expression, int decimals) const
{
    return roundMoney(expression, std::clamp(decimals, 0, 4));
}

QString Dialect::likePrefix(const QString& text)
{
    return escapeLike(text) + QLatin1Char('%');
}

const Dialect& Dialect::forKind(Kind kind)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (kind == Kind::Embedded)
        return sqlite;
    return postgres;
}

} // namespace kx::db
