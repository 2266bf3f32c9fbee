#pragma once

#include "db/ListStatement.h"
#include "orders/OrderSelection.h"
#include "orders/OrderStore.h"

namespace kx::orders {

// The statements and save rules of the purchase order window. Purchase
// orders are not limited by the staff hierarchy: every user who may open
// the window sees all of them.
class PurchaseOrderStore : public OrderStore {
public:
    explicit PurchaseOrderStore(db::Connection& connection) : OrderStore(connection, PurchaseTables) {}

    // Every purchase order with its supplier's name and short name (outer
    // join, s = PurchaseOrder, u = SupplierFile) under `selection`, by ID.
    db::ListStatement orderList(const db::SqlCondition& selection = {}) const;
    // The order list's row of this ID; empty when there is none.
    db::ResultSet orderListRow(qint64 id) const;
    // The lines of a purchase order with the product's name and file cost,
    // jine = quantity × price, and the order's date and supplier; lines
    // whose references are missing are listed too. By line ID.
    db::ResultSet lineView(const QString& orderCode) const;
    // The distinct supplier names of the order list (the supplier search).
    QStringList supplierNames() const;

    // Before a line row is posted: the plain boxes go in, a new line gets
    // the order's code, an empty price the file cost of the product last
    // chosen in the window (`fileCost`, null when none was chosen).
    void prepareLine(db::RowEditor& row, const QString& productCode, const QString& quantity,
                     const QVariant& fileCost, bool inserting, const QString& orderCode) const;

    // After a finished print run of the purchase order report.
    void recordPrint(const QString& orderCode) const { countPrint(orderCode, "purCPrint", "purCPrintDate"); }
};

// The whole purchase list under a selection (no visibility condition and no
// inclusion filter).
db::ListStatement purchaseOrderList(const PurchaseOrderStore& store, const OrderSelection& selection,
                                    const QDate& today);

} // namespace kx::orders
