#pragma once

#include "db/Connection.h"

#include <memory>

namespace kx::db {

// The program's one database connection ("ADOConnection1"). It may be
// closed and opened again with other settings; a closed connection is how
// the login reports failure to start-up.
class ConnectionHolder {
public:
    bool isOpen() const { return connection_ && connection_->isOpen(); }
    // Closes the current connection, then opens a new one. Raises
    // ConnectionError and stays closed on failure.
    void open(const ConnectionParams& params);
    // Adopts an already open connection (tests, the settings dialog).
    void adopt(std::unique_ptr<Connection> connection);
    void close();
    // The open connection; raises DbError when closed.
    Connection& get();
    const ConnectionParams& params() const { return params_; }

private:
    std::unique_ptr<Connection> connection_;
    ConnectionParams params_;
};

// The program-wide connection that the data module and the common routines use.
ConnectionHolder& mainConnection();

// A statement text with its parameters and, once opened, its rows: the
// shared queries of the data module and the windows.
class Query {
public:
    explicit Query(ConnectionHolder& connection = mainConnection()) : connection_(&connection) {}

    // Closes the query and sets its statement.
    void setSql(const QString& sql, const Params& params = {});
    const QString& sql() const { return sql_; }
    // Runs the statement and keeps its rows; raises on failure (closed).
    void open();
    // Runs the statement without rows; returns the affected row count.
    qint64 execSql();
    void close();
    bool active() const { return active_; }
    ResultSet& result() { return result_; }
    const ResultSet& result() const { return result_; }

private:
    ConnectionHolder* connection_;
    QString sql_;
    Params params_;
    ResultSet result_;
    bool active_ = false;
};

} // namespace kx::db
