#pragma once

// What the generator's tests share: a small shop and ways to read it back.

#include "bench/DataGenerator.h"

#include "db/Connection.h"

#include <QStringList>

namespace kx::test {

// Small enough to check row by row, large enough for every kind of row.
inline bench::GenerateOptions smallOptions()
{
    return {.staff = 12, .topStaff = 2, .customers = 40, .products = 15, .suppliers = 4, .salesOrders = 80,
            .linesPerOrder = 4, .receiptsPerOrder = 3, .purchaseOrders = 25, .linesPerPurchase = 3,
            .paymentsPerPurchase = 2, .purchasesFromSales = 50, .downloadTrades = 30, .days = 30, .seed = 7};
}

inline qint64 count(db::Connection& c, const QString& sql, const db::Params& params = {})
{
    return db::value::toInt64(c.scalar(sql, params));
}

// Every value of every row in key order, one text per row. Yes/no columns
// read as 1 or 0: the two kinds store "yes" differently.
inline QStringList tableText(db::Connection& c, const char* table)
{
    const db::ResultSet rs = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)));
    QStringList rows;
    for (const QVariantList& row : rs.rows()) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i) {
            const bool yesNo = rs.columnNames().at(i).compare(QLatin1String("salYn"), Qt::CaseInsensitive) == 0;
            cells << (yesNo ? QString::number(db::value::toInt64(row[i]) != 0) : db::value::toText(row[i]));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The texts of a query's first column, in the order the query gives them.
inline QStringList columnTexts(db::Connection& c, const QString& sql, const db::Params& params = {})
{
    const db::ResultSet rs = c.query(sql, params);
    QStringList texts;
    for (int r = 0; r < rs.rowCount(); ++r)
        texts << db::value::toText(rs.valueAt(r, 0));
    return texts;
}

} // namespace kx::test
