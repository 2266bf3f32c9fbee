#pragma once

#include "db/Connection.h"

#include <QtGlobal>

#include <array>
#include <functional>
#include <iterator>

namespace kx::bench {

// How much shop data to make. Each order gets a random number of lines and
// receipts between the bounds below, so the totals written are reported in
// GenerateCounts rather than implied by these numbers.
struct GenerateOptions {
    int staff = 50;
    int topStaff = 3;            // staff directly under the reserved staff record "00000000",
                                 // the admin account's node; the rest hang under earlier staff
    int customers = 2000;
    int products = 500;
    int suppliers = 30;
    int salesOrders = 10000;
    int linesPerOrder = 5;       // each sales order gets 1..linesPerOrder lines
    int receiptsPerOrder = 2;    // a paid sales order gets 1..receiptsPerOrder receipts
    int purchaseOrders = 1000;
    int linesPerPurchase = 5;    // each purchase order gets 1..linesPerPurchase lines
    int paymentsPerPurchase = 2; // a paid purchase order gets 1..paymentsPerPurchase payments
    int purchasesFromSales = 50; // percent of the purchase orders made from a sales order by the
                                 // sales window's purchase generation; the others are entered directly
    int downloadTrades = 0;      // platform trades in the console's download tables, with their
                                 // orders, buyers and the shop's listed items; 0 leaves them empty
    int days = 365;              // order dates spread over this many days from 2026-01-01
    quint32 seed = 1;
};

// The tables the generator fills, in the order it fills them.
inline constexpr const char* GeneratedTables[] = {
    "StaffFile",          "CustomerFile",      "ProductFile",          "SupplierFile",
    "SalesOrder",         "SalesOrderDetails", "SalesOrderPayments",   "PurchaseOrder",
    "PurchaseOrderDetails", "PurchaseOrderPayments",                   // entered or generated from sales
    "TaoBaoSellProduct",  "TaoBaoSell",        "TaoBaoSellDetails",    "TaoBaoSellCustomer"}; // downloads

// The reserved staff record that heads every generated hierarchy. A new
// database holds it; the generator writes it where it is missing.
inline constexpr const char* ReservedStaffCode = "00000000";

// The rows generated per table; the reserved staff record is not counted.
struct GenerateCounts {
    qint64 staff = 0;
    qint64 customers = 0;
    qint64 products = 0;
    qint64 suppliers = 0;
    qint64 salesOrders = 0;
    qint64 salesOrderLines = 0;
    qint64 salesReceipts = 0;
    qint64 purchaseOrders = 0;
    qint64 purchaseOrderLines = 0;
    qint64 purchasePayments = 0;
    qint64 listedItems = 0;
    qint64 downloadedTrades = 0;
    qint64 downloadedTradeOrders = 0;
    qint64 downloadedBuyers = 0;

    // The counts in the order of GeneratedTables.
    std::array<qint64, std::size(GeneratedTables)> perTable() const
    {
        return {staff,          customers,          products,         suppliers,
                salesOrders,    salesOrderLines,    salesReceipts,    purchaseOrders,
                purchaseOrderLines,                 purchasePayments,
                listedItems,    downloadedTrades,   downloadedTradeOrders, downloadedBuyers};
    }

    bool operator==(const GenerateCounts&) const = default;
};

// The fixed start of every generated date, so that a seed alone decides the data.
inline constexpr const char* GeneratedBaseDate = "2026-01-01 00:00:00";

// The deepest leader chain the generator builds, counted in staff codes from
// the reserved record down to the staff member himself. The level refresh
// gives up beyond eleven leaders, so generated hierarchies stay well inside.
inline constexpr int MaxStaffLevels = 6;

// Raises std::invalid_argument naming the first option that cannot be met
// (a negative count, orders without customers to sell to, ...).
void validateOptions(const GenerateOptions& options);

// Fills an empty shop database (the schema, and at most the reserved rows of
// a new database) in one writing transaction, with rows the program's
// windows could have written. The same options and seed always give the
// same rows, on either database kind. Totals that the data refresh derives
// (receivable, received, outstanding, stock, cost shares) are left at their
// defaults, as they are before the first refresh; the hierarchy chains of
// staff and customers are filled as the level refresh would write them, so
// the admin account sees every generated record.
// Raises std::invalid_argument for impossible options and db::DbError when
// the database already holds data or a statement fails; nothing is written then.
// `progress` receives rising percentages and finally 100.
GenerateCounts generateData(db::Connection& connection, const GenerateOptions& options,
                            const std::function<void(int percent)>& progress = {});

} // namespace kx::bench
