/*
 * Gives tests two helpers over one database connection, which share no state except the tables
 * themselves. One flattens seven tables into a flat list of text rows, so two database states
 * compare as plain string lists; the other overwrites columns of the same seven tables. A test can
 * spoil the values, run the refresh and then read the rows.
 */
#pragma once

// What the data refresh writes, read back for comparisons, and stale values
// that make every step write.

#include "db/Connection.h"

#include <QStringList>

namespace kx::test {

// Every column the refresh writes, every row in key order, as text (floating
// point to all its digits).
inline QStringList derivedColumns(db::Connection& c)
{
    // Each statement must end with its table name: the loop appends ORDER BY to it and takes its
    // last word as the row label.
    static const char* const Reads[] = {
        "SELECT ID, AllLeaderCode, AllLeaderVsSelfCode, staYingShou, staYiShou, staShangQian FROM StaffFile",
        "SELECT ID, cus_staName, LeaderCode, AllLeaderCode, AllLeaderVsSelfCode, cusYingShou, cusYiShou, "
        "cusShangQian FROM CustomerFile",
        "SELECT ID, salYingShou, salYiShou, salShangQian FROM SalesOrder",
        "SELECT ID, sodCostsApportionmentWL, sodCostsApportionmentQT, sodCostsApportionmentYSK FROM SalesOrderDetails",
        "SELECT ID, purYingShou, purYiShou, purShangQian FROM PurchaseOrder",
        "SELECT ID, supYingShou, supYiShou, supShangQian FROM SupplierFile",
        "SELECT ID, proYingShou, proYiShou, proShangQian, proInNumber, proOutNumber, proCunNumber, "
        "proCorrespondingCost, proGrossProfit, proYiShouBiLi, proGrossProfitBiLi FROM ProductFile",
    };
    QStringList rows;
    for (const char* sql : Reads) {
        // A fixed order lets two results be compared position by position.
        const db::ResultSet rs = c.query(QLatin1String(sql) + QStringLiteral(" ORDER BY ID"));
        for (const QVariantList& row : rs.rows()) {
            // The text after the last space is the table, so "... FROM StaffFile" gives
            // "StaffFile" and rows of different tables with equal IDs stay distinct.
            QStringList cells{QString::fromLatin1(sql).section(QLatin1Char(' '), -1)};
            for (const QVariant& v : row) {
                // NULL gets its own word, so it never compares equal to 0 or an empty text.
                // Seventeen significant digits tell any two different doubles apart: 0.1 becomes
                // 0.10000000000000001.
                if (v.isNull())
                    cells << QStringLiteral("null");
                else if (v.metaType().id() == QMetaType::Double)
                    cells << QString::number(v.toDouble(), 'g', 17);
                else
                    cells << db::value::toText(v);
            }
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Values no refresh writes, so a row a step skipped shows.
inline void scribble(db::Connection& c)
{
    // With no WHERE clause each statement changes every row of its table. NULL is mixed with 7 and
    // 'x', so a refresh step meets both kinds of old value.
    for (const char* sql :
         {"UPDATE StaffFile SET AllLeaderCode = 'x', AllLeaderVsSelfCode = NULL, staYingShou = 7, staYiShou = 7, "
          "staShangQian = 7",
          "UPDATE CustomerFile SET cus_staName = 'x', LeaderCode = 'x', AllLeaderCode = NULL, AllLeaderVsSelfCode = 'x', "
          "cusYingShou = 7, cusYiShou = 7, cusShangQian = NULL",
          "UPDATE SalesOrder SET salYingShou = 7, salYiShou = NULL, salShangQian = 7",
          "UPDATE SalesOrderDetails SET sodCostsApportionmentWL = 7, sodCostsApportionmentYSK = 7",
          "UPDATE PurchaseOrder SET purYingShou = 7, purYiShou = 7, purShangQian = NULL",
          "UPDATE SupplierFile SET supYingShou = 7, supYiShou = NULL, supShangQian = 7",
          "UPDATE ProductFile SET proYingShou = 7, proYiShou = 7, proShangQian = 7, proInNumber = 7, "
          "proOutNumber = NULL, proCunNumber = 7, proCorrespondingCost = 7, proGrossProfit = 7, proYiShouBiLi = 7, "
          "proGrossProfitBiLi = NULL"})
        c.execute(QLatin1String(sql));
}

} // namespace kx::test
