/*
 * Joins the null, empty and scope tests with OR inside parentheses, so and-ing them keeps their
 * grouping.
 */
#include "db/Visibility.h"

namespace kx::db {

SqlCondition visibilityCondition(const Dialect& dialect, const QString& userScope, const QString& chainColumn)
{
    return {QStringLiteral("(%1 IS NULL OR %1 = '' OR %2)").arg(chainColumn, dialect.containsCondition(chainColumn)),
            {userScope}};
}

} // namespace kx::db
