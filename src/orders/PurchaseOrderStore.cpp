/*
 * Builds the purchase side's SQL: the order list with supplier names, one order's lines with
 * product and supplier, and the default price of a line. The list and the single-row query share
 * their columns and joins, so a reloaded row has the same shape as the listed ones.
 */
#include "orders/PurchaseOrderStore.h"

namespace kx::orders {

namespace {

// The left join keeps orders whose supplier code matches no supplier record; their supplier
// columns are null. Conditions from outside must use the aliases s and u.
const QString ListFrom = QStringLiteral("PurchaseOrder s LEFT JOIN SupplierFile u ON s.pur_supID = u.supID");
const QString ListColumns = QStringLiteral("s.*, u.supName, u.supNameAbbreviation");

} // namespace

db::ListStatement PurchaseOrderStore::orderList(const db::SqlCondition& selection) const
{
    db::ListStatement statement;
    statement.columns = ListColumns;
    statement.from = ListFrom;
    statement.where = selection.sql;
    statement.params = selection.params;
    statement.key = QStringLiteral("ID");
    // The key is qualified for use inside the joined query, while key above is its name in the
    // result.
    statement.keyExpression = QStringLiteral("s.ID");
    statement.sums = {QStringLiteral("purYingShou"), QStringLiteral("purYiShou"), QStringLiteral("purShangQian"),
                      QStringLiteral("purOtherCharges")};
    return statement;
}

db::ResultSet PurchaseOrderStore::orderListRow(qint64 id) const
{
    return connection().query(QStringLiteral("SELECT %1 FROM %2 WHERE s.ID = ?").arg(ListColumns, ListFrom), {id});
}

db::ResultSet PurchaseOrderStore::lineView(const QString& orderCode) const
{
    // For 3 pieces at 12.50, jine is 37.50; a null quantity or price makes it null. Left joins
    // keep lines whose product or order record is gone.
    return connection().query(
        QStringLiteral("SELECT d.*, p.proName, p.proCosts, d.podPurchaseNumber * d.podPurchasePrice AS jine, "
                       "s.purDate, u.supID, u.supName "
                       "FROM PurchaseOrderDetails d "
                       "LEFT JOIN ProductFile p ON d.pod_proID = p.proID "
                       "LEFT JOIN PurchaseOrder s ON d.pod_purID = s.purID "
                       "LEFT JOIN SupplierFile u ON s.pur_supID = u.supID "
                       "WHERE d.pod_purID = ? ORDER BY d.ID"),
        {orderCode});
}

QStringList PurchaseOrderStore::supplierNames() const
{
    return db::distinctTexts(connection().query(
        QStringLiteral("SELECT u.supName FROM %1 GROUP BY u.supName ORDER BY %2")
            .arg(ListFrom, connection().dialect().codePointOrder(QStringLiteral("u.supName")))));
}

void PurchaseOrderStore::prepareLine(db::RowEditor& row, const QString& productCode, const QString& quantity,
                                     const QVariant& fileCost, bool inserting, const QString& orderCode) const
{
    prepareLineRow(row, productCode, quantity, inserting, orderCode);
    // The file cost is only a default: with a cost of 8.00, a null price becomes 8.00, but a typed
    // 12.50 stays. This also applies to existing lines whose price was cleared.
    if (db::value::isNull(row.value(QStringLiteral("podPurchasePrice"))))
        row.setValue(QStringLiteral("podPurchasePrice"), fileCost);
}

// Takes today as a parameter, so date-based selections depend on the caller's day and not on a
// clock read here.
db::ListStatement purchaseOrderList(const PurchaseOrderStore& store, const OrderSelection& selection,
                                    const QDate& today)
{
    return store.orderList(selectionCondition(store.connection().dialect(), PurchaseListColumns, selection, today));
}

} // namespace kx::orders
