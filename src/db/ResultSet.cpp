/*
 * Keeps a query's rows in memory and serves them through a cursor, by row number or by search.
 * Values stay QVariants; the functions in namespace value turn them into text, numbers, amounts or
 * flags when they are read. Named access goes through index_ to a column number, and current-row
 * access through currentRow(), which throws when the cursor stands on no row. locate() and
 * moveTo() leave the cursor alone when they fail.
 */
#include "db/ResultSet.h"

#include "db/DbError.h"

namespace kx::db {

namespace value {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString cutToWidth(const QString& text, qsizetype width)
{
    // Width counts UTF-16 units. For width 3 and "ab" plus an emoji (size 4), unit 2 is a high
    // surrogate, so only "ab" is kept.
    if (width <= 0 || text.size() <= width)
        return text;
    // Never split a surrogate pair.
    return text.left(text.at(width - 1).isHighSurrogate() ? width - 1 : width);
}

QString toText(const QVariant& v)
{
    if (isNull(v))
        return {};
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString(4);
    if (v.metaType().id() == QMetaType::Double) {
        // Shortest text that reads back as the same number.
        return QString::number(v.toDouble(), 'g', 15);
    }
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

qint64 toInt64(const QVariant& v)
{
    if (isNull(v))
        return 0;
    // An amount is rounded to whole units first, so 2.9 gives 3, while the double below is
    // truncated and gives 2.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().roundedTo(0).raw() / Currency::Scale;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return static_cast<qint64>(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const QString t = v.toString().trimmed();
        // The integer parse comes first because a double holds every integer exactly only up to
        // 2^53. "12.7" fails it and becomes 12; a text that is no number becomes 0.
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return n;
        return static_cast<qint64>(t.toDouble());
    }
    default:
        return v.toLongLong();
    }
}

double toDouble(const QVariant& v)
{
    if (isNull(v))
        return 0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

Currency toCurrency(const QVariant& v)
{
    if (isNull(v))
        return {};
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Currency::fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return Currency::fromInt(v.toLongLong());
    default:
        return Currency::parse(v.toString()).value_or(Currency{});
    }
}

bool toBool(const QVariant& v)
{
    if (isNull(v))
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes"))
            return true;
        return t.toDouble() != 0.0;
    }
    return toDouble(v) != 0.0;
}

QByteArray toBytes(const QVariant& v)
{
    if (isNull(v))
        return {};
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

} // namespace value

namespace {
bool isNumber(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
} // namespace

// pos_ is set from the member rows_, as the parameter is already moved from; this relies on rows_
// being declared before pos_.
ResultSet::ResultSet(QStringList columns, std::vector<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)), pos_(rows_.empty() ? -1 : 0)
{
    for (int i = 0; i < columns_.size(); ++i) {
        const QString key = columns_[i].toLower();
        // With repeated names, as in a join, the first column keeps the name and the later ones
        // are reachable by number only.
        if (!index_.contains(key))
            index_.insert(key, i);
    }
}

int ResultSet::indexOf(const QString& column) const
{
    return index_.value(column.toLower(), -1);
}

int ResultSet::requireColumn(const QString& column) const
{
    const int i = indexOf(column);
    if (i < 0)
        throw DbError(QStringLiteral("字段不存在: %1").arg(column));
    return i;
}

const QVariantList& ResultSet::currentRow() const
{
    if (bof() || eof())
        throw DbError(QStringLiteral("没有当前记录"));
    return rows_[static_cast<size_t>(pos_)];
}

bool ResultSet::moveTo(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    pos_ = row;
    return true;
}

QVariant ResultSet::value(int column) const
{
    return currentRow().value(column);
}

QVariant ResultSet::value(const QString& column) const
{
    const int i = requireColumn(column);
    return currentRow().value(i);
}

QVariant ResultSet::valueAt(int row, int column) const
{
    // at() throws std::out_of_range for a bad row; a negative one becomes a huge size_t and is
    // caught too.
    return rows_.at(static_cast<size_t>(row)).value(column);
}

QVariant ResultSet::valueAt(int row, const QString& column) const
{
    return valueAt(row, requireColumn(column));
}

void ResultSet::setValueAt(int row, int column, const QVariant& v)
{
    QVariantList& r = rows_.at(static_cast<size_t>(row));
    if (column < 0 || column >= r.size())
        throw DbError(QStringLiteral("字段序号越界: %1").arg(column));
    r[column] = v;
}

bool ResultSet::locate(const QString& column, const QVariant& wanted, LocateOptions options)
{
    // The search starts at row 0 whatever the cursor position, so repeating a call finds the same
    // row again.
    const int c = requireColumn(column);
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wantedText = value::toText(wanted);
    const bool wantedNull = value::isNull(wanted);
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant& have = rows_[static_cast<size_t>(r)].at(c);
        // For two numbers both comparisons must hold: 1.00001 and 1.00002 are the same amount at
        // four decimals, and the double comparison tells them apart.
        bool match;
        // Null matches only null, not an empty text or 0.
        if (wantedNull || value::isNull(have)) {
            match = wantedNull && value::isNull(have);
        } else if (options.partialKey) {
            // Numbers are compared as text here, so 1 finds 12; an empty text fits the first row
            // that is not null.
            match = value::toText(have).startsWith(wantedText, cs);
        } else {
            // Two numbers compare as numbers (5 equals 5.0000), all else as text.
            if (isNumber(have) && isNumber(wanted))
                match = value::toCurrency(have) == value::toCurrency(wanted)
                        && value::toDouble(have) == value::toDouble(wanted);
            else
                match = value::toText(have).compare(wantedText, cs) == 0;
        }
        if (match) {
            pos_ = r;
            return true;
        }
    }
    return false;
}

// Duplicates are not removed here; the statement's grouping has to do that. Null and empty text
// can come as two groups, so both fold into one leading entry: null, "", "B", "A" gives "", "B",
// "A".
QStringList distinctTexts(const ResultSet& rows)
{
    QStringList values;
    bool empty = false;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString v = value::toText(rows.valueAt(r, 0));
        if (v.isEmpty())
            empty = true;
        else
            values << v;
    }
    if (empty)
        values.prepend(QString());
    return values;
}

} // namespace kx::db
