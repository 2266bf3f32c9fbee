/*
 * Supplies the SQL fragments in which SQLite and PostgreSQL differ, behind one interface. Callers
 * get the dialect for their connection's kind from forKind and build statements from its pieces.
 * Conditions take a column expression and leave a "?" where a value must be bound. Text for a
 * prefixCondition has to pass through likePrefix first, while containsCondition takes it raw.
 */
#include "data/Dialect.h"

namespace kx::db {
namespace {

// SQLite's LIKE has no escape character unless one is named, so the backslashes from escapeLike
// would otherwise be matched literally.
const QString Escape = QStringLiteral(" ESCAPE '\\'");

class SqliteDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::Embedded; }
    QString serverTimeSql() const override { return QStringLiteral("SELECT datetime('now', 'localtime')"); }
    // The two engines use different numbers for true, so SQL that writes or compares a flag must
    // take it from here.
    int trueValue() const override { return -1; }
    QString todayCondition(const QString& c) const override
    {
        // SQLite's 'now' is UTC. Without 'localtime', 01:00 at UTC+8 would still count as
        // yesterday.
        return QStringLiteral("date(%1) = date('now', 'localtime')").arg(c);
    }
    QString thisMonthCondition(const QString& c) const override
    {
        // arg() replaces only a percent sign followed by a digit, so %Y and %m reach SQLite
        // unchanged.
        return QStringLiteral("strftime('%Y-%m', %1) = strftime('%Y-%m', 'now', 'localtime')").arg(c);
    }
    QString thisYearCondition(const QString& c) const override
    {
        return QStringLiteral("strftime('%Y', %1) = strftime('%Y', 'now', 'localtime')").arg(c);
    }
    // Date-times are stored as "yyyy-MM-dd HH:mm:ss" text; datetime() brings
    // shorter forms ("yyyy-MM-dd") to the same shape.
    QString textToDateTime(const QString& e) const override { return QStringLiteral("datetime(%1)").arg(e); }
    QString limit(const QString& select, int rows) const override
    {
        return QStringLiteral("%1 LIMIT %2").arg(select).arg(rows);
    }
    QString prefixCondition(const QString& c) const override { return c + QStringLiteral(" LIKE ?") + Escape; }
    // instr knows no wildcards, so "%" and "_" in the bound text match themselves. Unlike LIKE it
    // is case-sensitive.
    QString containsCondition(const QString& c) const override { return QStringLiteral("instr(%1, ?) > 0").arg(c); }
    QString quoteIdentifier(const QString& id) const override
    {
        // An embedded quote is doubled: a"b becomes "a""b".
        return QLatin1Char('"') + QString(id).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    // Empty means there is no statement to run. SQLite admits one writer at a time for the whole
    // database and has no LOCK TABLE.
    QString lockTableForWritingSql(const QString&) const override { return {}; }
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
        // Truncation keeps the year, so the same month of another year does not match.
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
    QString limit(const QString& select, int rows) const override
    {
        return QStringLiteral("%1 LIMIT %2").arg(select).arg(rows);
    }
    // ILIKE ignores case, as SQLite's LIKE does for ASCII letters.
    QString prefixCondition(const QString& c) const override { return c + QStringLiteral(" ILIKE ?") + Escape; }
    QString containsCondition(const QString& c) const override
    {
        // The cast gives the parameter a definite type for strpos.
        return QStringLiteral("strpos(%1, CAST(? AS text)) > 0").arg(c);
    }
    QString quoteIdentifier(const QString& id) const override
    {
        return QLatin1Char('"') + QString(id).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    // Read committed lets two transactions read the same maximum; SHARE ROW
    // EXCLUSIVE conflicts with itself and with every INSERT, UPDATE and DELETE.
    QString lockTableForWritingSql(const QString& table) const override
    {
        // The lock lasts until the transaction ends, so this must run inside one, before the
        // maximum is read.
        return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table);
    }
};

} // namespace

QString Dialect::escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // The backslash is escaped too, or one typed by the user would swallow the next
        // character's meaning. 5%_a becomes 5\%\_a.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

QString Dialect::likePrefix(const QString& text)
{
    // The closing "%" is added after escaping, so it alone acts as a wildcard. Empty text gives
    // "%", which matches every non-null value.
    return escapeLike(text) + QLatin1Char('%');
}

const Dialect& Dialect::forKind(Kind kind)
{
    // The dialects hold no state, so one shared instance of each serves all connections and the
    // returned reference stays valid until the program exits.
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (kind == Kind::Embedded)
        return sqlite;
    return postgres;
}

} // namespace kx::db
