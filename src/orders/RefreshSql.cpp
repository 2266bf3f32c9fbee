/*
 * Supplies the SQL fragments and the write step with which a recomputation updates just the rows
 * that changed. Callers build a SELECT from the fences and anyDiffers, then hand it to
 * writeChanged, which takes a different route on each database kind. Cancelling works by
 * exception, so the caller's transaction has to undo what was begun.
 */
#include "orders/RefreshSql.h"

namespace kx::orders::refresh {

void report(const RefreshProgress& progress, int percent)
{
    if (progress && !progress(percent))
        throw RefreshCancelled();
}

void reportDone(const RefreshProgress& progress)
{
    if (progress)
        progress(100);
}

// Pairs the lists by index, so `fresh` needs at least as many names as `stored`. On the server
// {oldDue, oldPaid} and {due, paid} give "oldDue IS DISTINCT FROM due OR oldPaid IS DISTINCT FROM
// paid"; a plain <> would yield null for a null operand and miss the row.
QString anyDiffers(db::Kind kind, const QStringList& stored, const QStringList& fresh)
{
    const QString differs =
        kind == db::Kind::Server ? QStringLiteral("%1 IS DISTINCT FROM %2") : QStringLiteral("%1 IS NOT %2");
    QStringList terms;
    for (qsizetype i = 0; i < stored.size(); ++i)
        terms << differs.arg(stored[i], fresh[i]);
    return terms.join(QStringLiteral(" OR "));
}

QString fence(db::Kind kind)
{
    // SQLite accepts OFFSET only after a LIMIT, and -1 means no limit, so neither form drops rows.
    return kind == db::Kind::Server ? QStringLiteral(" OFFSET 0") : QStringLiteral(" LIMIT -1 OFFSET 0");
}

QString serverFence(db::Kind kind)
{
    return kind == db::Kind::Server ? fence(kind) : QString();
}

void writeChanged(db::Connection& connection, const QString& table, const QStringList& columns,
                  const QString& changed, const RefreshProgress& progress)
{
    const QString targets = columns.join(QStringLiteral(", "));
    if (connection.kind() == db::Kind::Server) {
        QStringList values;
        for (const QString& c : columns)
            values << QStringLiteral("n.") + c;
        connection.execute(QStringLiteral("UPDATE %1 SET (%2) = (%3) FROM (%4) n WHERE %1.ID = n.ID")
                               .arg(table, targets, values.join(QStringLiteral(", ")), changed));
        // One statement did everything, so no progress is reported between the caller's own steps.
        return;
    }
    // The embedded kind has no UPDATE ... FROM: the changed rows go through
    // a scratch table keyed like the table, found again by key. Untyped
    // columns keep each value as computed; the table's own columns give it
    // their affinity when it is written.
    const QString scratch = QStringLiteral("kx_refresh_") + table;
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(scratch));
    connection.execute(
        QStringLiteral("CREATE TEMP TABLE %1 (ID INTEGER PRIMARY KEY, %2)").arg(scratch, targets));
    // Filled by position: `changed` must select ID first, then the values in the order of
    // `columns`.
    connection.execute(QStringLiteral("INSERT INTO temp.%1 (ID, %2) %3").arg(scratch, targets, changed));
    // A stop raised here comes before the real table is touched.
    report(progress, 60);
    // Without the WHERE, rows absent from the scratch table would have their columns set to null.
    connection.execute(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %2 FROM temp.%3 WHERE temp.%3.ID = %1.ID) "
                                      "WHERE ID IN (SELECT ID FROM temp.%3)")
                           .arg(table, targets, scratch));
    connection.execute(QStringLiteral("DROP TABLE temp.%1").arg(scratch));
}

} // namespace kx::orders::refresh
