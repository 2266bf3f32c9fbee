#pragma once

#include "db/Connection.h"

#include <QString>

namespace kx::db {

// A condition with its own bound values, to be and-ed into a statement.
struct SqlCondition {
    QString sql;
    Params params;
};

// What a user may see of the staff hierarchy: a row is visible when its
// chain column contains the user's scope (",code,") anywhere, or is empty,
// or is null. The scope is bound and matched literally, so "%", "_" or
// quotes in a staff code cannot widen the condition.
SqlCondition visibilityCondition(const Dialect& dialect, const QString& userScope,
                                 const QString& chainColumn = QStringLiteral("AllLeaderVsSelfCode"));

} // namespace kx::db
