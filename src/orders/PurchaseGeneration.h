#pragma once

#include "db/Connection.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace kx::orders {

// "生成" of the sales order window: the order's lines become one purchase
// order per supplier. The window asks its questions with the checks below,
// then calls generatePurchaseOrders(), which checks again inside its own
// transaction because another user may have changed the order meanwhile.

// What the window must say or ask before generating, for one sales order code.
enum class GenerationCheck {
    NoLines,             // the order has no line: refuse
    LineWithoutSupplier, // some line's sod_supID is null or empty: refuse
    Fresh,               // nothing generated from the order yet: ask
    Overwrite,           // some PurchaseOrder has pur_Auto_salID = the code: ask
};

// The window's words for a check: the refusal of NoLines and
// LineWithoutSupplier, the question of Fresh and Overwrite.
QString generationCheckText(GenerationCheck check);

// The words for a generated purchase order that has a payment.
QString generatedOrdersPaidText();

GenerationCheck checkGeneration(db::Connection& c, const QString& orderCode);

// Whether any purchase order generated from the order has a payment
// (PurchaseOrderPayments.pop_purID = its purID): then the window refuses.
bool generatedOrdersPaid(db::Connection& c, const QString& orderCode);

// Why generatePurchaseOrders() refused: the state it found no longer allows
// what the user agreed to. message() is the window's words for it.
class GenerationRefused : public std::runtime_error {
public:
    enum class Reason { NoLines, LineWithoutSupplier, Paid };
    explicit GenerationRefused(Reason reason);
    Reason reason() const { return reason_; }
    const QString& message() const { return message_; }

private:
    Reason reason_;
    QString message_;
};

// The progress callback returned false: nothing was written.
struct GenerationCancelled : std::runtime_error {
    GenerationCancelled() : std::runtime_error("purchase generation cancelled") {}
};

struct GenerationRequest {
    QString orderCode;
    QString customerCode; // copied into pur_/pod_Auto_cusID
    QString customerName; // copied into pur_/pod_Auto_cusName
};

// Called after the user agreed. In one writing transaction:
//  - deletes the PurchaseOrder rows with pur_Auto_salID = the code and the
//    PurchaseOrderDetails rows with pod_Auto_salID = the code;
//  - for each distinct sod_supID of the order's lines, ascending by supplier
//    code (code points, on both kinds), inserts a PurchaseOrder (pur_supID,
//    pur_Auto_salID, pur_Auto_cusID, pur_Auto_cusName; every other column
//    keeps its default) and sets its purID to its ID as decimal text;
//  - for each of that supplier's lines, by line ID, inserts a
//    PurchaseOrderDetails row: pod_purID = that purID, pod_proID = sod_proID,
//    podPurchaseNumber = sodSalesNumber, podPurchasePrice = sodCosts,
//    pod_Auto_salID = sod_salID, pod_Auto_sod_ID = the line's ID as text,
//    pod_Auto_cusID and pod_Auto_cusName from the request.
// Returns the number of purchase orders made (= suppliers).
//
// Before writing it checks again that the order has lines, that every line
// names a supplier and that no generated order has a payment, and raises
// GenerationRefused otherwise. `progress(done, total)` is called after each
// supplier's order is written (it may be empty); returning false rolls back
// and raises GenerationCancelled. Any statement failure rolls back and
// propagates db::DbError: the earlier purchase orders stay as they were.
// A generated purID is the new row's ID, so a purchase order whose purID was
// typed as that same number makes the unique purID index refuse it
// (db::SqlError::isUniqueViolation()); the embedded kind hands out the same ID
// again after the rollback, so that generation fails until the typed purID is
// changed, while the server's sequence moves past it.
int generatePurchaseOrders(db::Connection& c, const GenerationRequest& request,
                           const std::function<bool(int done, int total)>& progress = {});

} // namespace kx::orders
