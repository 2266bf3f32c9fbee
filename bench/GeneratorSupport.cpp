/*
 * Turns numbers into the text and values that generated rows hold, and gathers those rows into
 * multi-row INSERT statements. The formatting functions keep no state apart from a base date
 * parsed once. The batch writer copies each row into one flat buffer and sends it when full, so a
 * caller has to end with finish() or the last rows stay unsent.
 */
#include "bench/GeneratorSupport.h"

#include "bench/DataGenerator.h"
#include "text/Currency.h"

#include <QDate>

#include <cstdio>

namespace kx::bench::detail {

QString NameKey::text() const
{
    QString s = QString::fromUtf8(Surnames[surname].text);
    for (int i = 0; i < givenCount; ++i)
        s += QString::fromUtf8(GivenNameChars[given[i]].text);
    return s;
}

QString NameKey::initials() const
{
    QString s(QLatin1Char(Surnames[surname].initial));
    for (int i = 0; i < givenCount; ++i)
        s += QLatin1Char(GivenNameChars[given[i]].initial);
    return s;
}

QString dateText(qint64 seconds)
{
    static const QDate base = QDate::fromString(QString::fromLatin1(GeneratedBaseDate).left(10), Qt::ISODate);
    // Rounds down, not toward zero, so inDay stays within 0 to 86399: -1 second gives day -1 and
    // 23:59:59.
    const qint64 days = seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
    const qint64 inDay = seconds - days * SecondsPerDay;
    int year = 0, month = 0, day = 0;
    base.addDays(days).getDate(&year, &month, &day);
    // Written by hand: QDate::toString goes through the locale machinery,
    // which showed up in profiles of large runs.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, int(inDay / 3600),
                  int(inDay / 60 % 60), int(inDay % 60));
    return QString::fromLatin1(text);
}

QVariant money(qint64 cents)
{
    return QVariant::fromValue(Currency::fromRaw(cents * (Currency::Scale / 100)));
}

QString moneyText(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString code(const char* prefix, qint64 number, int digits)
{
    // The width is a minimum: a number with more digits than that is kept whole.
    return QLatin1String(prefix) + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
}

QString abbreviation(const QString& initials, qint64 number, int width)
{
    // The cut falls on the end of the number, so long numbers can share a result: "wxy" with 12345
    // at width 6 gives "wxy123".
    return (initials + QString::number(number)).left(width);
}

BatchInsert::BatchInsert(db::Connection& connection, const char* table, std::initializer_list<const char*> columns)
    : connection_(connection), table_(QLatin1String(table))
{
    for (const char* c : columns)
        columns_ << QLatin1String(c);
    // SQLite builds before 3.32 accept at most 999 bound values in one
    // statement; staying under that keeps any SQLCipher build working.
    rowsPerStatement_ = std::max<int>(1, 999 / static_cast<int>(columns_.size()));
    // Sized once for a full batch, with 10 columns 99 rows or 990 values; later batches overwrite
    // the same slots.
    pending_.resize(rowsPerStatement_ * columns_.size());
}

void BatchInsert::add(const db::Params& row)
{
    Q_ASSERT(row.size() == columns_.size());
    std::copy(row.begin(), row.end(), pending_.begin() + pendingRows_ * columns_.size());
    if (++pendingRows_ == rowsPerStatement_)
        flush();
}

qint64 BatchInsert::finish()
{
    flush();
    return written_;
}

void BatchInsert::flush()
{
    if (pendingRows_ == 0)
        return;
    // Only a full batch may bind the whole buffer, since behind a shorter one lie values of rows
    // already sent.
    if (pendingRows_ == rowsPerStatement_) {
        if (!fullBatch_)
            fullBatch_ = connection_.prepare(statementFor(rowsPerStatement_));
        fullBatch_->execute(pending_);
    } else {
        // The last, shorter batch of a table is sent once.
        connection_.execute(statementFor(pendingRows_), pending_.mid(0, pendingRows_ * columns_.size()));
    }
    written_ += pendingRows_;
    pendingRows_ = 0;
}

QString BatchInsert::statementFor(int rows) const
{
    // Two rows of three columns end in (?,?,?),(?,?,?), matching the row-by-row order of the
    // buffer.
    const QString one =
        QLatin1Char('(') + QStringList(columns_.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table_, columns_.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
}

} // namespace kx::bench::detail
