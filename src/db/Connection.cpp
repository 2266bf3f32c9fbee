#include "db/Connection.h"

#include "db/Backends.h"
#include "db/Transaction.h"

#include <QDateTime>

namespace kx::db {

void Connection::begin(bool forWriting)
{
    if (depth_ == 0)
        beginTop(forWriting);
    else
        execute(QStringLiteral("SAVEPOINT kx_sp%1").arg(depth_));
    ++depth_;
}

void Connection::commit()
{
    if (depth_ <= 0)
        throw DbError(QStringLiteral("没有进行中的事务"));
    if (depth_ > 1) {
        execute(QStringLiteral("RELEASE SAVEPOINT kx_sp%1").arg(depth_ - 1));
        --depth_;
        return;
    }
    try {
        commitTop();
    } catch (...) {
        // A COMMIT that fails (the embedded file stayed locked, a deferred
        // constraint on the server) ends the transaction here: were it left
        // open, every later begin() would be a savepoint of a transaction that
        // is never committed and the session's work would be lost on close.
        depth_ = 0;
        try {
            rollbackTop();
        } catch (...) {
            // The server has already ended it, or the connection is gone.
        }
        throw;
    }
    depth_ = 0;
}

void Connection::rollback()
{
    if (depth_ <= 0)
        throw DbError(QStringLiteral("没有进行中的事务"));
    --depth_;
    if (depth_ == 0) {
        rollbackTop();
    } else {
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT kx_sp%1").arg(depth_));
        execute(QStringLiteral("RELEASE SAVEPOINT kx_sp%1").arg(depth_));
    }
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    ResultSet rs = query(sql, params);
    if (rs.isEmpty() || rs.columnCount() == 0)
        return {};
    return rs.valueAt(0, 0);
}

std::unique_ptr<Connection> openConnection(const ConnectionParams& params)
{
    if (params.kind == Kind::Embedded)
        return detail::openSqlCipher(params);
    return detail::openPostgres(params);
}

Transaction::Transaction(Connection& connection, bool forWriting) : connection_(connection)
{
    connection_.begin(forWriting);
    level_ = connection_.transactionDepth();
}

Transaction::~Transaction()
{
    if (active_) {
        try {
            connection_.rollback();
        } catch (...) {
            // A failed rollback leaves nothing to undo: the connection dropped it.
        }
    }
}

void Transaction::commit()
{
    if (!active_)
        throw DbError(QStringLiteral("事务已结束"));
    try {
        connection_.commit();
    } catch (...) {
        // A failed top-level commit has already ended the transaction: the
        // guard must not roll back whatever transaction runs next. A failed
        // savepoint release leaves the level open for rollback().
        active_ = connection_.transactionDepth() >= level_;
        throw;
    }
    active_ = false;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    connection_.rollback();
}

namespace detail {

QString numberPlaceholders(const QString& sql, int* count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const qsizetype len = sql.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar ch = sql[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // Copy the quoted text; a doubled quote stays inside it.
            out += ch;
            for (++i; i < len; ++i) {
                out += sql[i];
                if (sql[i] == ch) {
                    if (i + 1 < len && sql[i + 1] == ch) {
                        out += sql[++i];
                        continue;
                    }
                    break;
                }
            }
        } else if (ch == QLatin1Char('-') && i + 1 < len && sql[i + 1] == QLatin1Char('-')) {
            for (; i < len && sql[i] != QLatin1Char('\n'); ++i)
                out += sql[i];
            if (i < len)
                out += sql[i];
        } else if (ch == QLatin1Char('/') && i + 1 < len && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? len : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += ch;
        }
    }
    if (count)
        *count = n;
    return out;
}

QString dateTimeText(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    return v.toString();
}

} // namespace detail
} // namespace kx::db
