#pragma once

// The platform console's four download tables, filled as a download of the
// shop's trades and listed items leaves them.

#include "bench/GeneratorSupport.h"

#include <vector>

namespace kx::bench::detail {

// A product of the shop as it is listed on the platform.
struct ListedProduct {
    QString title;
    QString category;
    qint64 priceCents = 0;
};

struct DownloadCounts {
    qint64 items = 0;
    qint64 trades = 0;
    qint64 tradeOrders = 0;
    qint64 buyers = 0;
};

// Writes one listed item per product, then `trades` trades of those items
// spread over `days` days, their orders, and one row per buyer holding the
// details of his last trade. Draws from `random`; buyers' details come from
// streams keyed by `seed` and the buyer's number.
DownloadCounts writeDownloadTables(db::Connection& connection, Random& random, quint32 seed, int trades, int days,
                                   const std::vector<ListedProduct>& products, ProgressMeter& progress);

} // namespace kx::bench::detail
