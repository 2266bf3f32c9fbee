#pragma once

#include <QString>
#include <QVariant>

namespace kx::widgets {

// A date box shows the date part "yyyy-MM-dd" of a stored date-time.
QString dateText(const QVariant& stored);

// The value a date box stores: null for a blank box or one holding no valid
// date, else the date as "yyyy-MM-dd 00:00:00".
QVariant dateToStore(const QString& text);

} // namespace kx::widgets
