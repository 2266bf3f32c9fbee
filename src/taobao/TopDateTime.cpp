#include "taobao/TopDateTime.h"

namespace kx::taobao {

QDateTime ZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString FormatTopDateTime(const QDateTime& value)
{
    const QTime t = value.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return value.toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime ParseTopDateTime(const QString& text)
{
    const QString s = text.trimmed();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) return dt;
    const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    return ZeroDateTime();
}

} // namespace kx::taobao
