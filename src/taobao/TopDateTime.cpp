#include "taobao/TopDateTime.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kx::taobao {

QDateTime ZeroDateTime()
{
    // Built once: every record field starts as a copy of it.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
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

namespace {

// `count` decimal digits at `at`; -1 when any is not a digit.
int Digits(std::string_view s, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const unsigned digit = unsigned(s[i]) - unsigned('0');
        if (digit > 9) return -1;
        value = value * 10 + int(digit);
    }
    return value;
}

// The local zone's offset from UTC at the start of a day, asked of the C
// library through Qt (slow: microseconds).
int OffsetAtStartOf(const QDate& date)
{
    const QDateTime local(date, QTime(0, 0));
    if (local.isValid()) return local.offsetFromUtc();
    // A midnight skipped by a daylight-saving change has no local time of its
    // own: take the offset in force at that wall-clock time read as UTC.
    return QDateTime::fromMSecsSinceEpoch(QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()).offsetFromUtc();
}

// The offset of a local day when it is the same all day, remembered per
// thread. A day that starts with the offset the next day starts with has no
// change in between (zones change at most twice a year); for the few days
// with a change there is none. Replies span days to months, so the table of
// 4096 days holds them all.
std::optional<int> UniformOffsetOf(const QDate& date)
{
    struct Day {
        int64_t julianDay = INT64_MIN;
        int offset = 0;
        bool uniform = false;
    };
    thread_local std::array<Day, 4096> days;
    const int64_t julianDay = date.toJulianDay();
    Day& day = days[size_t(uint64_t(julianDay) % days.size())];
    if (day.julianDay != julianDay) {
        day.julianDay = julianDay;
        day.offset = OffsetAtStartOf(date);
        day.uniform = OffsetAtStartOf(date.addDays(1)) == day.offset;
    }
    if (!day.uniform) return std::nullopt;
    return day.offset;
}

} // namespace

bool TryParseTopDateTime(std::string_view text, QDateTime& value)
{
    if (text.size() != 10 && text.size() != 19) return false;
    if (text[4] != '-' || text[7] != '-') return false;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (year < 1 || month < 0 || day < 0 || !QDate::isValid(year, month, day)) return false;
    int hour = 0, minute = 0, second = 0;
    if (text.size() == 19) {
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
        hour = Digits(text, 11, 2);
        minute = Digits(text, 14, 2);
        second = Digits(text, 17, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    const std::optional<int> offset = UniformOffsetOf(date);
    // On the day of a daylight-saving change Qt works the local time out itself.
    value = offset ? QDateTime(date, time, Qt::OffsetFromUTC, *offset) : QDateTime(date, time);
    return true;
}

} // namespace kx::taobao
