#pragma once

#include <QTextStream>

namespace kx::app {

// Standard output and standard error of the headless commands.
inline QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

inline QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace kx::app
