#pragma once

#include "db/Kind.h"

#include <QString>

namespace kx::db {

// The SQL that differs between the two database kinds. Everything returned
// is statement text; values still travel as bound `?` parameters.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Kind kind() const = 0;

    // A statement whose single value is the server's local date-time as
    // "yyyy-MM-dd HH:mm:ss" text.
    virtual QString serverTimeSql() const = 0;

    // The stored value of "yes" in a yes/no column (-1 embedded, 1 server).
    // Readers treat any non-zero value as yes.
    virtual int trueValue() const = 0;

    // Conditions on a date-time column compared with the server's clock.
    virtual QString todayCondition(const QString& column) const = 0;
    virtual QString thisMonthCondition(const QString& column) const = 0;
    virtual QString thisYearCondition(const QString& column) const = 0;

    // An expression that turns a bound text placeholder (or any text
    // expression) into a date-time value comparable with date-time columns.
    virtual QString textToDateTime(const QString& expression) const = 0;

    // `select` limited to its first `rows` rows.
    QString limit(const QString& select, int rows) const;

    // Case-insensitive "column starts with ?" condition; bind the value
    // through likePrefix().
    virtual QString prefixCondition(const QString& column) const = 0;

    // "column contains ? literally": no wildcard in the bound text has any
    // meaning. Used for the staff-chain visibility test.
    virtual QString containsCondition(const QString& column) const = 0;

    QString quoteIdentifier(const QString& identifier) const;
    // `expression` (text) as an ORDER BY term that orders by the characters'
    // code points, as the embedded kind always does; the server would
    // otherwise follow its database's collation.
    QString codePointOrder(const QString& expression) const;

    // `expression` (money arithmetic: sums, differences, a + b - c) rounded
    // half away from zero to the four decimals of a money column, or to the
    // `decimals` (0-4) of a narrower amount column. Wrap money arithmetic in
    // it before the result is stored or compared: the embedded file holds
    // non-whole amounts as binary floating point, where 0.1 + 0.2 - 0.3 is
    // not 0. The server's numeric is exact already; rounding there too keeps
    // both kinds' results identical. Exact while |amount| < 10^11.
    QString money(const QString& expression, int decimals = 4) const;

    // A statement run first in a writing transaction that reads a table and
    // then writes what it read into it (a running number): other writers of
    // `table` wait until the transaction ends, readers go on. Empty on the
    // embedded kind, where the writing transaction (BEGIN IMMEDIATE) already
    // holds the database's only write lock.
    virtual QString lockTableForWritingSql(const QString& table) const = 0;

    // The bound value for prefixCondition(): the text with LIKE wildcards
    // escaped, followed by the wildcard.
    static QString likePrefix(const QString& text);
    static QString escapeLike(const QString& text);

    static const Dialect& forKind(Kind kind);

protected:
    // money() for 0 <= decimals <= 4.
    virtual QString roundMoney(const QString& expression, int decimals) const = 0;
};

} // namespace kx::db
