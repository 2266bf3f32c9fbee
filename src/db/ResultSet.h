#pragma once

#include "text/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace kx::db {

// Conversions of a stored value, shared by result sets and row editing.
// Null reads as empty text, 0, false or a zero amount.
namespace value {
QString toText(const QVariant& v);
qint64 toInt64(const QVariant& v);
double toDouble(const QVariant& v);
// A floating-point value (money arithmetic on the embedded kind: a sum,
// a + b) becomes the amount its first 15 significant digits round to at four
// decimals, so binary residue (0.30000000000000004) is gone. Read money
// through this, never through toDouble().
Currency toCurrency(const QVariant& v);
// Any non-zero number is yes; texts "true"/"yes"/non-zero numbers are yes.
bool toBool(const QVariant& v);
QByteArray toBytes(const QVariant& v);
bool isNull(const QVariant& v);
// The first `width` characters of `text` (all of it when `width` is not
// positive), one fewer rather than half of a surrogate pair: what a text
// column of that width keeps.
QString cutToWidth(const QString& text, qsizetype width);
} // namespace value

// Read-only view of one value of a result set.
class Field {
public:
    explicit Field(const QVariant& v) : v_(v) {}
    const QVariant& variant() const { return v_; }
    bool isNull() const { return value::isNull(v_); }
    QString toString() const { return value::toText(v_); }
    qint64 toInt64() const { return value::toInt64(v_); }
    int toInt() const { return static_cast<int>(value::toInt64(v_)); }
    double toDouble() const { return value::toDouble(v_); }
    Currency toCurrency() const { return value::toCurrency(v_); }
    bool toBool() const { return value::toBool(v_); }
    QByteArray toBytes() const { return value::toBytes(v_); }

private:
    QVariant v_;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // the stored text only needs to begin with the value
};

// A materialised query result with a current row (the "static cursor").
// Column names are looked up without regard to case. Values are QVariant:
// null, qlonglong, double, QString, QByteArray, bool or kx::Currency
// (fixed-point columns); date-times are "yyyy-MM-dd HH:mm:ss" text.
class ResultSet {
public:
    ResultSet() = default;
    ResultSet(QStringList columns, std::vector<QVariantList> rows);

    int columnCount() const { return static_cast<int>(columns_.size()); }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    const QStringList& columnNames() const { return columns_; }
    QString columnName(int column) const { return columns_.value(column); }
    // -1 when there is no such column.
    int indexOf(const QString& column) const;
    bool hasColumn(const QString& column) const { return indexOf(column) >= 0; }

    // Cursor. position() is -1 on an empty set; eof() is true after next()
    // passed the last row (and on an empty set).
    int position() const { return pos_; }
    bool eof() const { return rows_.empty() || pos_ >= rowCount(); }
    bool bof() const { return rows_.empty() || pos_ < 0; }
    void first() { pos_ = rows_.empty() ? -1 : 0; }
    void last() { pos_ = rowCount() - 1; }
    void next() { if (pos_ < rowCount()) ++pos_; }
    void prior() { if (pos_ >= 0) --pos_; }
    bool moveTo(int row);

    // Values of the current row; an unknown column raises DbError.
    QVariant value(int column) const;
    QVariant value(const QString& column) const;
    Field field(const QString& column) const { return Field(value(column)); }
    Field operator[](const QString& column) const { return field(column); }

    // Values of any row.
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString& column) const;
    const QVariantList& row(int row) const { return rows_.at(static_cast<size_t>(row)); }
    const std::vector<QVariantList>& rows() const { return rows_; }

    // Changes a value held in memory (the database is not touched).
    void setValueAt(int row, int column, const QVariant& v);

    // Moves to the first row whose `column` equals `v` (as text, or as
    // number when both are numbers); returns false and stays put otherwise.
    bool locate(const QString& column, const QVariant& v, LocateOptions options = {});

private:
    int requireColumn(const QString& column) const;
    const QVariantList& currentRow() const;

    QStringList columns_;
    QHash<QString, int> index_; // lower-case name -> first column of that name
    std::vector<QVariantList> rows_;
    int pos_ = -1;
};

// The values of the first column of a grouped statement's rows, for a
// drop-down: the empty value first when a row holds none (null or empty
// text), then the others in the rows' order.
QStringList distinctTexts(const ResultSet& rows);

} // namespace kx::db
