#include "orders/PurchaseGeneration.h"

namespace kx::orders {

GenerationCheck checkGeneration(db::Connection&, const QString&) { return GenerationCheck::NoLines; }
bool generatedOrdersPaid(db::Connection&, const QString&) { return false; }
int generatePurchaseOrders(db::Connection&, const GenerationRequest&, const std::function<bool(int, int)>&) { return 0; }

} // namespace kx::orders
