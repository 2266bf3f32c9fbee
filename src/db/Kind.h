#pragma once

#include <QString>

namespace kx::db {

// The two database kinds: the embedded SQLCipher file ("ACCESS" in the
// settings) and a PostgreSQL server (every other value).
enum class Kind { Embedded, Server };

// The settings value "DataType" exactly "ACCESS" (case-sensitive) means the
// embedded kind; anything else, empty included, means the server.
inline Kind kindFromDataType(const QString& dataType)
{
    return dataType == QLatin1String("ACCESS") ? Kind::Embedded : Kind::Server;
}

inline QString kindName(Kind kind)
{
    return kind == Kind::Embedded ? QStringLiteral("embedded") : QStringLiteral("server");
}

} // namespace kx::db
