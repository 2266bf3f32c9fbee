#pragma once

// Entry points of the two connection implementations. Private to the data
// layer; callers use openConnection().

#include "db/Connection.h"

#include <memory>

namespace kx::db::detail {

std::unique_ptr<Connection> openSqlCipher(const ConnectionParams& params);
std::unique_ptr<Connection> openPostgres(const ConnectionParams& params);

// Rewrites `?` placeholders outside quotes and comments as $1, $2, ...
// Returns the number of placeholders through `count`.
QString numberPlaceholders(const QString& sql, int* count);

// The canonical text of a date-time parameter or column value.
QString dateTimeText(const QVariant& v);

} // namespace kx::db::detail
