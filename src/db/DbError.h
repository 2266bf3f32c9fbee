#pragma once

#include <QString>

#include <stdexcept>

namespace kx::db {

// Base of every database error; what() is the UTF-8 text shown to the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The database could not be reached or opened (wrong file, key, host, login).
class ConnectionError : public DbError {
public:
    using DbError::DbError;
};

// A statement failed. Carries the statement text and, where the server gives
// one, the SQLSTATE code (PostgreSQL) or the SQLite extended result code as
// text.
class SqlError : public DbError {
public:
    SqlError(const QString& message, const QString& statement, const QString& sqlState = {})
        : DbError(message), statement_(statement), sqlState_(sqlState) {}
    const QString& statement() const { return statement_; }
    const QString& sqlState() const { return sqlState_; }

    // A concurrent writer won: the whole transaction may be run again.
    bool isRetryable() const
    {
        return sqlState_ == QLatin1String("40001") || sqlState_ == QLatin1String("40P01");
    }

    // A unique index refused the row: another row already holds its key.
    // SQLite: SQLITE_CONSTRAINT_UNIQUE (2067) or SQLITE_CONSTRAINT_PRIMARYKEY
    // (1555); PostgreSQL: unique_violation.
    bool isUniqueViolation() const
    {
        return sqlState_ == QLatin1String("23505") || sqlState_ == QLatin1String("2067")
               || sqlState_ == QLatin1String("1555");
    }

    // Connection::interrupt() stopped the statement (SQLITE_INTERRUPT,
    // PostgreSQL query_canceled).
    bool isInterrupted() const
    {
        return sqlState_ == QLatin1String("9") || sqlState_ == QLatin1String("57014");
    }

private:
    QString statement_;
    QString sqlState_;
};

} // namespace kx::db
