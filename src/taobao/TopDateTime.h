#pragma once

#include <QDateTime>
#include <QString>

#include <string_view>

namespace kx::taobao {

// "yyyy-MM-dd hh:mm:ss", or the date alone when the time is 00:00:00.
QString FormatTopDateTime(const QDateTime& value);
// Accepts the date alone or date and time; an empty or unreadable text is the
// zero date-time 1899-12-30 00:00 (so such a session counts as issued long ago).
QDateTime ParseTopDateTime(const QString& text);
QDateTime ZeroDateTime();

// Strict and fast reader for the date-times of platform replies: exactly
// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", a real calendar date and a time of
// day; anything else (an empty text included) returns false and leaves
// `value` alone.
//
// The value is the local wall-clock time, carried as the local zone's UTC
// offset on that day (Qt::OffsetFromUTC) rather than as Qt::LocalTime:
// date(), time(), formatting, comparisons and secsTo() give the same answers,
// but building a Qt::LocalTime value asks the C library for the zone each
// time (microseconds), which would dominate reading a page of trades. The
// offset is looked up once per day and thread; on the day of a daylight-saving
// change the value is built as Qt::LocalTime.
bool TryParseTopDateTime(std::string_view text, QDateTime& value);

} // namespace kx::taobao
