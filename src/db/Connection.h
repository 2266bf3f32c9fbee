#pragma once

#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Kind.h"
#include "db/ResultSet.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

namespace kx::db {

struct ConnectionParams {
    Kind kind = Kind::Embedded;
    // Embedded: the database file; `password` is its SQLCipher key (empty = none).
    QString file;
    // Server: the host and database must be named unless `fromEnvironment`
    // lets empty values fall back to libpq's environment (PGHOST, PGPORT, ...),
    // which only tools and tests do: the program connects where its settings say.
    bool fromEnvironment = false;
    QString host;
    int port = 0; // 0 = default (5432 or PGPORT)
    QString user;
    QString database;
    QString password;
    // Embedded: how long a statement waits for another writer's lock.
    int busyTimeoutMs = 10000;
    // Embedded: allow a new file to be created (only the database tool does).
    bool createIfMissing = false;
};

using Params = QVariantList;

// One statement compiled once and run again with other values, for bulk
// writing: it saves compiling (embedded) or parsing and planning (server)
// the same text for every run. Values are bound as in Connection::execute.
// It belongs to the connection that prepared it and must not outlive it.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Runs the statement; returns the number of rows it changed.
    virtual qint64 execute(const Params& params) = 0;

protected:
    PreparedStatement() = default;
};

// One open database connection. Values always travel as bound parameters
// written `?` in the statement text; identifiers are quoted by the dialect.
// A parameter's value tells the server its type (`? IS NULL`, `? + 1` work
// on both kinds), except text and a null QVariant(): those take their type
// from the statement, so where it gives none, write CAST(? AS ...).
// Errors raise SqlError (statements) or ConnectionError (opening).
class Connection {
public:
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual Kind kind() const = 0;
    virtual const Dialect& dialect() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Runs a statement and materialises every row.
    virtual ResultSet query(const QString& sql, const Params& params = {}) = 0;
    // Runs a statement; returns the number of rows it changed.
    virtual qint64 execute(const QString& sql, const Params& params = {}) = 0;
    // Runs an INSERT and returns the generated value of `keyColumn`.
    virtual qint64 insert(const QString& sql, const Params& params, const QString& keyColumn) = 0;
    // Runs a statement whose first column is a whole number and appends each
    // row's value to `keys` (null reads as 0) without materialising rows:
    // the key lists of long lists.
    virtual void queryKeys(const QString& sql, const Params& params, std::vector<qint64>& keys) = 0;

    // Makes the statement this connection is running fail soon (SqlError).
    // The one call that is safe from another thread; without a running
    // statement it does nothing.
    virtual void interrupt() = 0;
    // A second connection to the same database with the same settings, for
    // work on another thread; null when the database cannot be shared.
    // Raises ConnectionError when the database cannot be opened again.
    virtual std::unique_ptr<Connection> openAnother() const = 0;
    // Compiles a single statement for repeated execute() calls. A faulty
    // text raises SqlError here or, on the server, at the first run (the
    // server learns the parameter types from the first values).
    virtual std::unique_ptr<PreparedStatement> prepare(const QString& sql) = 0;

    // Transactions nest: inner levels are savepoints. Prefer the Transaction
    // guard to calling these directly. A failing outermost commit() rolls the
    // transaction back and leaves the depth at 0 before it rethrows.
    void begin(bool forWriting = true);
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    // Convenience: the first column of the first row, or a null value.
    QVariant scalar(const QString& sql, const Params& params = {});

protected:
    Connection() = default;
    virtual void beginTop(bool forWriting) = 0;
    virtual void commitTop() = 0;
    virtual void rollbackTop() = 0;
    // Closing drops any transaction without a statement.
    void resetTransactionDepth() { depth_ = 0; }

private:
    int depth_ = 0;
};

// Opens a connection of the kind in `params`. Raises ConnectionError.
std::unique_ptr<Connection> openConnection(const ConnectionParams& params);

} // namespace kx::db
