#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for QString comparisons: GoogleTest finds this
// printer next to QString (the global namespace) instead of dumping bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
