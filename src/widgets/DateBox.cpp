/*
 * Converts between stored date values and edited text: one function cuts for display, one checks
 * the input, one builds the value to store.
 */
#include "widgets/DateBox.h"

#include "db/ResultSet.h"

#include <QDate>
#include <QTime>

namespace kx::widgets {

QString dateText(const QVariant& stored)
{
    return db::value::toText(stored).left(10);
}

bool dateAcceptable(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    if (!QDate::fromString(trimmed.left(10), QStringLiteral("yyyy-MM-dd")).isValid())
        return false;
    // A valid date fills ten characters, so past this point position 10 exists.
    if (trimmed.size() == 10)
        return true;
    // A time of day after the date, as a stored date-time shows it.
    if (trimmed.at(10) != QLatin1Char(' '))
        return false;
    const QString time = trimmed.mid(11).trimmed();
    return QTime::fromString(time, QStringLiteral("hh:mm")).isValid() ||
           QTime::fromString(time, QStringLiteral("hh:mm:ss")).isValid();
}

// Any time is dropped: "2024-03-05 14:30" becomes "2024-03-05 00:00:00". Blank or unparsable text
// gives null.
QVariant dateToStore(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))) : QVariant();
}

} // namespace kx::widgets
