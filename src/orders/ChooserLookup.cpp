#include "orders/ChooserLookup.h"

namespace kx::orders {
namespace {

struct ChooserFile {
    QString table;
    QString code;
    QString name;
    QString abbreviation;
};

const ChooserFile& fileOf(ChooserKind kind)
{
    static const ChooserFile customers{QStringLiteral("CustomerFile"), QStringLiteral("cusID"),
                                       QStringLiteral("cusName"), QStringLiteral("cusNameAbbreviation")};
    static const ChooserFile products{QStringLiteral("ProductFile"), QStringLiteral("proID"),
                                      QStringLiteral("proName"), QStringLiteral("proNameAbbreviation")};
    static const ChooserFile suppliers{QStringLiteral("SupplierFile"), QStringLiteral("supID"),
                                       QStringLiteral("supName"), QStringLiteral("supNameAbbreviation")};
    switch (kind) {
    case ChooserKind::Customer:
        return customers;
    case ChooserKind::Product:
        return products;
    case ChooserKind::Supplier:
        break;
    }
    return suppliers;
}

// Up to this many matches the index read is cheap: it sorts their keys,
// read from the index alone, and reads `limit` rows. Past it matches are
// common enough that walking the file newest first meets `limit` of them
// soon: a prefix held by this many of a million rows is met about every
// 100 rows.
constexpr int IndexedAtMost = 10000;

struct Condition {
    QString sql;
    db::Params params;
    // An order that only the short-name index gives, for reading some of
    // its range; empty where that index is the planner's only choice.
    QString indexOrder = {};
};

// "The short name starts with `typed`" in the form the short-name index
// (Schema.cpp) turns into a range.
Condition indexedCondition(const db::Connection& connection, const QString& column, const QString& typed)
{
    db::SqlCondition c = indexedPrefixCondition(connection.kind(), column, typed);
    return {std::move(c.sql), std::move(c.params),
            connection.kind() == db::Kind::Server ? QStringLiteral(" ORDER BY lower(%1) USING ~<~").arg(column)
                                                  : QString()};
}

// The same test for the walk in key order. The embedded kind's is one no
// index serves (the unary plus keeps a later SQLite, which can make a range
// of an escaped LIKE too, from reading a common prefix's whole range and
// sorting it). The server's planner weighs the walk against the index's
// range itself, and only misjudges a condition it has no statistics for:
// ILIKE's estimate for a long prefix is far too small, which would make it
// scan the whole file and sort; the indexed form's is not.
Condition walkedCondition(const db::Connection& connection, const QString& column, const QString& typed)
{
    if (connection.kind() == db::Kind::Server)
        return indexedCondition(connection, column, typed);
    return {connection.dialect().prefixCondition(QLatin1Char('+') + column), {db::Dialect::likePrefix(typed)}};
}

QStringList entriesOf(const db::ResultSet& rs)
{
    QStringList entries;
    entries.reserve(rs.rowCount());
    for (int r = 0; r < rs.rowCount(); ++r)
        entries << db::value::toText(rs.valueAt(r, 0)).trimmed() + QLatin1Char(',') + db::value::toText(rs.valueAt(r, 1));
    return entries;
}

} // namespace

db::SqlCondition indexedPrefixCondition(db::Kind kind, const QString& column, const QString& typed)
{
    // The server reads a range for LIKE on a value it knows when planning
    // (as a bound one is); the pattern operators are those of the index.
    if (kind == db::Kind::Server)
        return {QStringLiteral("lower(%1) LIKE lower(CAST(? AS text))").arg(column), {db::Dialect::likePrefix(typed)}};
    // SQLite makes a range of LIKE only without an ESCAPE clause (where `\`
    // is an ordinary character) and on a pattern it can read when planning:
    // a bound one is, the statement being planned again once it is bound.
    // A typed wildcard is rare: the range then covers the text before it and
    // the escaped pattern decides.
    qsizetype wildcard = typed.indexOf(QLatin1Char('%'));
    const qsizetype underscore = typed.indexOf(QLatin1Char('_'));
    if (wildcard < 0 || (underscore >= 0 && underscore < wildcard))
        wildcard = underscore;
    if (wildcard < 0)
        return {column + QStringLiteral(" LIKE ?"), {typed + QLatin1Char('%')}};
    return {QStringLiteral("%1 LIKE ? AND %1 LIKE ? ESCAPE '\\'").arg(column),
            {typed.left(wildcard) + QLatin1Char('%'), db::Dialect::likePrefix(typed)}};
}

QStringList chooserEntries(db::Connection& connection, ChooserKind kind, const QString& typed, int limit)
{
    return chooserEntries(connection, kind, typed, limit, ChooserRead::Automatic, IndexedAtMost);
}

QStringList chooserEntries(db::Connection& connection, ChooserKind kind, const QString& typed, int limit,
                           ChooserRead read, int indexedAtMost)
{
    if (limit <= 0)
        return {};
    const ChooserFile& f = fileOf(kind);
    const QString select = QStringLiteral("SELECT %1, %2 FROM %3").arg(f.code, f.name, f.table);
    if (typed.isEmpty())
        return entriesOf(connection.query(select + QStringLiteral(" ORDER BY ID DESC LIMIT ?"), {limit}));

    const Condition indexed = indexedCondition(connection, f.abbreviation, typed);
    if (read == ChooserRead::Automatic) {
        // Counting stops one past the bound, inside the index: in the
        // index's order the server cannot collect the whole range first.
        db::Params params = indexed.params;
        params << indexedAtMost + 1;
        const qint64 matches = db::value::toInt64(connection.scalar(
            QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2%3 LIMIT ?) AS matches")
                .arg(f.table, indexed.sql, indexed.indexOrder),
            params));
        read = matches <= indexedAtMost ? ChooserRead::ThroughIndex : ChooserRead::NewestFirst;
    }
    // The newest matching keys first, then only their rows: the keys come
    // from an index alone where one holds the short name (the range's for
    // the index read; for the walk, the customer file's index led by the
    // key), which reads far fewer pages than the rows do.
    const bool throughIndex = read == ChooserRead::ThroughIndex;
    const Condition condition = throughIndex ? indexed : walkedCondition(connection, f.abbreviation, typed);
    // ID + 0 for the index read: an order the key cannot give, so the
    // planner reads the range rather than walking the key.
    const QString order = throughIndex ? QStringLiteral("ID + 0") : QStringLiteral("ID");
    db::Params params = condition.params;
    params << limit;
    return entriesOf(connection.query(
        QStringLiteral("%1 WHERE ID IN (SELECT ID FROM %2 WHERE %3 ORDER BY %4 DESC LIMIT ?) ORDER BY ID DESC")
            .arg(select, f.table, condition.sql, order),
        params));
}

QString entryCode(const QString& entry)
{
    return entry.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace kx::orders
