/*
 * Keeps the program's one connection and runs the statements of Query objects on it. A Query
 * points to the holder, not to a connection, so it keeps working after the holder is reopened with
 * other settings and raises DbError while it is closed.
 */
#include "data/ConnectionHolder.h"

namespace kx::db {

void ConnectionHolder::open(const ConnectionParams& params)
{
    close();
    // Stored before the attempt, so params() gives the settings last tried even when opening
    // fails.
    params_ = params;
    connection_ = openConnection(params);
}

void ConnectionHolder::adopt(std::unique_ptr<Connection> connection)
{
    close();
    connection_ = std::move(connection);
}

void ConnectionHolder::close()
{
    if (connection_)
        connection_->close();
    connection_.reset();
}

Connection& ConnectionHolder::get()
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接未打开"));
    return *connection_;
}

ConnectionHolder& mainConnection()
{
    static ConnectionHolder holder;
    return holder;
}

void Query::setSql(const QString& sql, const Params& params)
{
    close();
    sql_ = sql;
    params_ = params;
}

void Query::open()
{
    // Dropping the old rows first means that a failing statement leaves the query inactive and
    // empty.
    close();
    result_ = connection_->get().query(sql_, params_);
    active_ = true;
}

qint64 Query::execSql()
{
    close();
    return connection_->get().execute(sql_, params_);
}

void Query::close()
{
    active_ = false;
    result_ = ResultSet();
}

} // namespace kx::db
