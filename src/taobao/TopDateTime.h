#pragma once

#include <QDateTime>
#include <QString>

namespace kx::taobao {

// "yyyy-MM-dd hh:mm:ss", or the date alone when the time is 00:00:00.
QString FormatTopDateTime(const QDateTime& value);
// Accepts the date alone or date and time; an empty or unreadable text is the
// zero date-time 1899-12-30 00:00 (so such a session counts as issued long ago).
QDateTime ParseTopDateTime(const QString& text);
QDateTime ZeroDateTime();

} // namespace kx::taobao
