#pragma once

#include <QString>

namespace kx {

// The program's version: shown by the about box, answered by
// `Kaixun --version` and stored as the link code of the program copies in
// the database, which the version check and the upgrade program compare.
inline QString programVersion()
{
    return QStringLiteral("9.100");
}

} // namespace kx
