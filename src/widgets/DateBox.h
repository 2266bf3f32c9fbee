#pragma once

#include <QString>
#include <QVariant>

namespace kx::widgets {

// A date box shows the date part "yyyy-MM-dd" of a stored date-time.
QString dateText(const QVariant& stored);

// Whether a date box may be saved with this text: blank (stored as null),
// or a real calendar date "yyyy-MM-dd", optionally followed by a time of
// day "hh:mm" or "hh:mm:ss" (dropped when stored). "2030-02-30" is not.
bool dateAcceptable(const QString& text);

// The value a date box stores: null for a blank box or one holding no valid
// date, else the date as "yyyy-MM-dd 00:00:00".
QVariant dateToStore(const QString& text);

} // namespace kx::widgets
