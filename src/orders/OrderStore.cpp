/*
 * Builds and runs the SQL that sales and purchase orders share, so one set of methods serves both.
 * The table and column names come from `tables_`, which takes the shape of the two constants
 * below, while codes, ids and times are bound as parameters. The prepare methods only set fields
 * on the caller's row editor and leave saving to the caller. A new order goes through
 * prepareOrderRow, is saved, and then goes to finishNewOrder, which needs the id of the stored
 * row.
 */
#include "orders/OrderStore.h"

namespace kx::orders {

namespace {

// SQL cannot bind an identifier, so these names are pasted into the statement unquoted; pass only
// the program's own constants, never entered text.
QString n(const char* name) { return QLatin1String(name); }

// Text of nothing but spaces counts as blank too, so a date field holding only spaces is filled in
// like an empty one.
bool blank(const QVariant& v) { return db::value::toText(v).trimmed().isEmpty(); }

} // namespace

// Designated initializers must follow the order in which the struct declares its members, or this
// does not compile.
const OrderTables SalesTables{
    .orders = "SalesOrder", .code = "salID", .party = "sal_cusID", .date = "salDate",
    .carrier = "salLogisticsCarrier",
    .lines = "SalesOrderDetails", .lineOrder = "sod_salID", .lineProduct = "sod_proID", .quantity = "sodSalesNumber",
    .payments = "SalesOrderPayments", .paymentOrder = "sop_salID", .paymentDate = "sopDate", .money = "sopMoney",
    .wayOfPayment = "sopModeOfPayment",
};

const OrderTables PurchaseTables{
    .orders = "PurchaseOrder", .code = "purID", .party = "pur_supID", .date = "purDate",
    .carrier = "purLogisticsCarrier",
    .lines = "PurchaseOrderDetails", .lineOrder = "pod_purID", .lineProduct = "pod_proID",
    .quantity = "podPurchaseNumber",
    .payments = "PurchaseOrderPayments", .paymentOrder = "pop_purID", .paymentDate = "popDate", .money = "popMoney",
    .wayOfPayment = "popModeOfPayment",
};

db::ResultSet OrderStore::payments(const QString& orderCode) const
{
    // Without ORDER BY the database may return the rows in any order.
    return connection_.query(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY ID").arg(n(tables_.payments), n(tables_.paymentOrder)),
        {orderCode});
}

db::ResultSet OrderStore::lineRow(qint64 id) const
{
    return connection_.query(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(n(tables_.lines)), {id});
}

QStringList OrderStore::carriers() const
{
    // GROUP BY has the database return one row per stored carrier instead of one per order.
    return db::distinctTexts(connection_.query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %3")
                                                   .arg(n(tables_.carrier), n(tables_.orders),
                                                        connection_.dialect().codePointOrder(n(tables_.carrier)))));
}

QStringList OrderStore::waysOfPayment() const
{
    return db::distinctTexts(connection_.query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %3")
                                                   .arg(n(tables_.wayOfPayment), n(tables_.payments),
                                                        connection_.dialect().codePointOrder(n(tables_.wayOfPayment)))));
}

std::optional<ProductFacts> OrderStore::product(const QString& code) const
{
    const db::ResultSet rs =
        connection_.query(QStringLiteral("SELECT proName, proCosts FROM ProductFile WHERE proID = ?"), {code});
    // An unknown code gives nullopt, which the caller can tell from a known product with an empty
    // name.
    if (rs.isEmpty())
        return std::nullopt;
    return ProductFacts{db::value::toText(rs.valueAt(0, 0)), rs.valueAt(0, 1)};
}

QString OrderStore::supplierName(const QString& code) const
{
    return db::value::toText(
        connection_.scalar(QStringLiteral("SELECT supName FROM SupplierFile WHERE supID = ?"), {code}));
}

bool OrderStore::orderCodeExists(const QString& code) const
{
    // COUNT(*) yields a row even when nothing matches, so an unknown code reads as 0.
    return db::value::toInt64(connection_.scalar(
               QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(n(tables_.orders), n(tables_.code)),
               {code})) > 0;
}

QString OrderStore::serverDate() const
{
    const QString now = db::value::toText(connection_.scalar(connection_.dialect().serverTimeSql()));
    // Keeps what stands before the first space: "2024-05-01 13:45:00" becomes "2024-05-01".
    return now.section(QLatin1Char(' '), 0, 0);
}

void OrderStore::prepareOrderRow(db::RowEditor& row, const QString& code, const QString& partyCode) const
{
    row.setValue(n(tables_.code), code);
    row.setValue(n(tables_.party), partyCode);
    // A date already entered is kept; the server is asked only when there is none.
    if (blank(row.value(n(tables_.date))))
        row.setValue(n(tables_.date), serverDate());
}

QString OrderStore::finishNewOrder(qint64 id) const
{
    // The row editor stores an empty code as null (the code column is
    // uniquely indexed); an empty text may come from elsewhere.
    const QString orders = n(tables_.orders), code = n(tables_.code);
    // An order saved without a code takes its row id as code: id 57 gets "57". The WHERE clause
    // leaves an existing code alone, so a second call changes nothing.
    connection_.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ? AND (%2 IS NULL OR %2 = '')").arg(orders, code),
                        {QString::number(id), id});
    // Read back because the stored code may be either the entered one or the id.
    return db::value::toText(connection_.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE ID = ?").arg(orders, code), {id}));
}

void OrderStore::prepareLineRow(db::RowEditor& row, const QString& productCode, const QString& quantity,
                                bool inserting, const QString& orderCode) const
{
    row.setValue(n(tables_.lineProduct), productCode);
    row.setValue(n(tables_.quantity), quantity);
    // An edited line stays with its order; `orderCode` is ignored then.
    if (inserting)
        row.setValue(n(tables_.lineOrder), orderCode);
}

void OrderStore::preparePayment(db::RowEditor& row, bool inserting, const QString& orderCode) const
{
    // As with lines, only a new payment is tied to an order.
    if (inserting)
        row.setValue(n(tables_.paymentOrder), orderCode);
    if (blank(row.value(n(tables_.paymentDate))))
        row.setValue(n(tables_.paymentDate), serverDate());
}

void OrderStore::countPrint(const QString& orderCode, const char* counter, const char* dateColumn) const
{
    // The clock is read first and stored through the dialect's conversion,
    // as every other print date is: both kinds store the same text form.
    const QString now = db::value::toText(connection_.scalar(connection_.dialect().serverTimeSql()));
    // NULL + 1 is NULL in SQL, so COALESCE lets a first print count as 1. The time is bound before
    // the code because its placeholder comes first in the statement.
    connection_.execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1, %3 = %4 WHERE %5 = ?")
                            .arg(n(tables_.orders), n(counter), n(dateColumn),
                                 connection_.dialect().textToDateTime(QStringLiteral("?")), n(tables_.code)),
                        {now, orderCode});
}

} // namespace kx::orders
