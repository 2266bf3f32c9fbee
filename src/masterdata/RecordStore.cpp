/*
 * Turns the configuration of a record file into SQL. The list and distinct statements are only
 * built here, for the caller to run, while the lookups and writes run at once on the connection.
 * Removing a record or emptying its picture touches crm_blob and the file's own table in one
 * transaction. The store keeps references to the configuration and the connection, so both must
 * outlive it.
 */
#include "masterdata/RecordStore.h"

#include "db/Schema.h"
#include "db/Transaction.h"
#include "db/Visibility.h"

namespace kx::masterdata {

db::ListStatement RecordStore::listStatement(const ListRequest& request) const
{
    db::Connection& connection = connection_;
    const db::Dialect& dialect = connection.dialect();
    QStringList where;
    db::Params params;
    // In SQL a NULL code is not <> anything, so the IS NULL arm keeps rows without a code in the
    // list. Each condition adds its params at the same moment, because the ? marks are filled by
    // position.
    if (!config_.reservedRecord.isEmpty()) {
        where << QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(config_.codeColumn);
        params << config_.reservedRecord;
    }
    if (config_.visibility) {
        // The brackets keep an OR inside the visibility condition from escaping the ANDs around
        // it.
        const db::SqlCondition visible = db::visibilityCondition(dialect, user_.scope);
        where << QLatin1Char('(') + visible.sql + QLatin1Char(')');
        params << visible.params;
    }
    // A search with an empty text adds no condition and gives the base list.
    if (request.kind == ListRequest::Kind::Search && !request.text.isEmpty()) {
        where << dialect.prefixCondition(config_.searchColumn);
        params << db::Dialect::likePrefix(request.text);
    } else if (request.kind == ListRequest::Kind::Filter) {
        if (!request.text.isEmpty()) {
            where << QStringLiteral("%1 = ?").arg(config_.filterColumn);
            params << request.text;
        } else if (config_.emptyFilterIsNull) {
            // The empty entry stands for the rows without a value; the window
            // stores an empty box as null, older rows may hold an empty text.
            where << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(config_.filterColumn);
        }
    }
    db::ListStatement statement;
    statement.from = config_.table;
    statement.where = where.join(QStringLiteral(" AND "));
    statement.params = params;
    return statement;
}

db::BoundSql RecordStore::distinctStatement(const QString& column) const
{
    return {QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %1").arg(column, config_.table), {}};
}

QStringList RecordStore::distinctValues(const db::ResultSet& rs)
{
    return db::distinctTexts(rs);
}

bool RecordStore::codeExists(const QString& code) const
{
    const QVariant n = connection_.scalar(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(config_.table, config_.codeColumn), {code});
    return db::value::toInt64(n) > 0;
}

qint64 RecordStore::duplicateCount(const QMap<QString, QString>& values, const QString& code) const
{
    // With duplicate columns A and B the condition reads A = ? AND B = ? AND (code IS NULL OR code
    // <> ?), so the code is bound last. When editing, that last part keeps the record from
    // counting as its own duplicate.
    QStringList where;
    db::Params params;
    for (const QString& column : config_.duplicateColumns) {
        where << QStringLiteral("%1 = ?").arg(column);
        params << values.value(column);
    }
    where << QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(config_.codeColumn);
    params << code;
    return db::value::toInt64(connection_.scalar(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(config_.table, where.join(QStringLiteral(" AND "))), params));
}

QString RecordStore::staffName(const QString& code) const
{
    if (code.isEmpty())
        return {};
    return db::value::toText(
        connection_.scalar(QStringLiteral("SELECT staName FROM StaffFile WHERE staID = ?"), {code}));
}

void RecordStore::removeRecord(const QString& code, const QVariant& id) const
{
    db::Connection& connection = connection_;
    // Attachments are found by code and link name, the row by ID, so code and id must come from
    // the same record.
    db::inTransaction(connection, [&] {
        connection.execute(QStringLiteral("DELETE FROM crm_blob WHERE bLinkCode = ? AND bLinkTableName = ?"),
                           {code, config_.linkName});
        connection.execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(config_.table), {id});
    });
}

void RecordStore::clearPicture(const QString& code, const QVariant& id) const
{
    db::Connection& connection = connection_;
    db::inTransaction(connection, [&] {
        // The crm_blob rows stay and only lose their content and file name. The values are bound
        // in the opposite order to removeRecord.
        connection.execute(
            QStringLiteral("UPDATE crm_blob SET bBlob = NULL, bLinkFileName = NULL WHERE bLinkTableName = ? AND bLinkCode = ?"),
            {config_.linkName, code});
        connection.execute(QStringLiteral("UPDATE %1 SET %2 = '' WHERE ID = ?").arg(config_.table, config_.photoColumn), {id});
    });
}

void RecordStore::setPhotoAddress(const QVariant& id, const QString& path) const
{
    // A direct update keeps only what the column holds, as row editing does.
    const db::ColumnDef* column = db::findTable(config_.table)->column(config_.photoColumn);
    connection_.execute(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(config_.table, config_.photoColumn),
        {db::value::cutToWidth(path, column->width), id});
}

} // namespace kx::masterdata
