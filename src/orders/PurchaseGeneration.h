#pragma once

#include "db/Connection.h"

#include <functional>

namespace kx::orders {

enum class GenerationCheck { NoLines, LineWithoutSupplier, Fresh, Overwrite };
GenerationCheck checkGeneration(db::Connection& c, const QString& orderCode);
bool generatedOrdersPaid(db::Connection& c, const QString& orderCode);
struct GenerationRequest {
    QString orderCode;
    QString customerCode;
    QString customerName;
};
int generatePurchaseOrders(db::Connection& c, const GenerationRequest& request,
                           const std::function<bool(int done, int total)>& progress = {});

} // namespace kx::orders
