#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

namespace kx::db {

// The statement behind a list a user browses:
//   SELECT <columns> FROM <from> [WHERE <where>]
// ordered by an optional sort column and then by a whole-number key that is
// unique per row. Every value of `where` is bound through `params`; the
// other parts come from the program, never from a box.
struct ListStatement {
    QString columns = QStringLiteral("*");
    QString from;
    QString where;
    Params params;
    // An output column of `columns` (its name as the rows carry it).
    QString key = QStringLiteral("ID");
    // The key as `from` names it where a join makes the bare name ambiguous
    // ("c.ID"); empty = `key`.
    QString keyExpression;
    bool keyDescending = false;
    // An output column to order by before the key; empty = the key alone.
    QString sortColumn;
    bool sortDescending = false;
    // Whether the sort column holds text: text is ordered by its characters'
    // code points on both kinds, whatever the server's collation.
    bool sortIsText = false;
    // Output columns whose sums the totals carry.
    QStringList sums;
};

// A statement text with all its bound values.
struct BoundSql {
    QString sql;
    Params params;
};

// The statements a paged list runs, built from a ListStatement. The list's
// own statement is wrapped as a derived table named kx_list, so the key,
// the order and the sums can name its output columns, aliases included.
// Raises DbError when a key, sort or sum column is not a plain name.
class ListSql {
public:
    ListSql(const Dialect& dialect, ListStatement statement);

    // The ordered keys.
    BoundSql keys() const;
    // The first `rows` rows in order, every column.
    BoundSql firstRows(int rows) const;
    // The rows of these keys, in no particular order.
    BoundSql rowsOfKeys(const std::vector<qint64>& keys) const;
    // One row by key, without the list's condition: a row that was just
    // changed is shown as it now is, even where it no longer matches.
    BoundSql rowOfKey(qint64 key) const;
    // The first key in order whose `column` equals `value`, or, with
    // `prefix`, whose text begins with it, case-insensitively.
    BoundSql firstKeyWhere(const QString& column, const QVariant& value, bool prefix) const;
    // COUNT(*) and then one SUM per column of `sums`.
    BoundSql totals() const;

    const ListStatement& statement() const { return s_; }

private:
    QString derived(bool withCondition = true) const;
    QString orderBy() const;

    const Dialect& dialect_;
    ListStatement s_;
};

} // namespace kx::db
