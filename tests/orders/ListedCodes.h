#pragma once

// The codes an order list holds, as its first page reads them; the key
// list the paged list reads on its own must agree.

#include "db/Connection.h"
#include "db/ListStatement.h"

#include <gtest/gtest.h>

namespace kx::test {

inline QStringList listedCodes(db::Connection& c, const db::ListStatement& statement, const QString& codeColumn)
{
    const db::ListSql sql(c.dialect(), statement);
    const db::BoundSql first = sql.firstRows(100);
    const db::ResultSet rows = c.query(first.sql, first.params);
    QStringList codes;
    std::vector<qint64> ids;
    for (int r = 0; r < rows.rowCount(); ++r) {
        codes << db::value::toText(rows.valueAt(r, codeColumn));
        ids.push_back(db::value::toInt64(rows.valueAt(r, QStringLiteral("ID"))));
    }
    const db::BoundSql keys = sql.keys();
    std::vector<qint64> keyList;
    c.queryKeys(keys.sql, keys.params, keyList);
    EXPECT_EQ(keyList, ids);
    return codes;
}

} // namespace kx::test
