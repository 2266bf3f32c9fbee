#pragma once

#include "db/Connection.h"
#include "db/RowEditor.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kx::orders {

// Where one kind of order keeps what both order windows read and write.
// Only the two tables below exist; every name in them is the program's own
// and goes into SQL as it stands.
struct OrderTables {
    const char* orders;       // the order table, keyed by ID
    const char* code;         // the order's code, which lines and payments name
    const char* party;        // the customer or supplier code
    const char* date;
    const char* carrier;
    const char* lines;
    const char* lineOrder;
    const char* lineProduct;
    const char* quantity;
    const char* payments;
    const char* paymentOrder;
    const char* paymentDate;
    const char* money;
    const char* wayOfPayment;
};

extern const OrderTables SalesTables;
extern const OrderTables PurchaseTables;

// A product as the line panel shows it when it is chosen.
struct ProductFacts {
    QString name;
    QVariant fileCost; // proCosts as stored (null when the file has none)
};

// The statements and save rules both order windows share, on a connection,
// for one kind of order. Every value is bound.
class OrderStore {
public:
    OrderStore(db::Connection& connection, const OrderTables& tables) : connection_(connection), tables_(tables) {}

    db::Connection& connection() const { return connection_; }
    const OrderTables& tables() const { return tables_; }

    // The payments of an order by ID.
    db::ResultSet payments(const QString& orderCode) const;
    // One line's stored columns (empty when it is gone).
    db::ResultSet lineRow(qint64 id) const;

    // The distinct stored carriers and ways of payment, the empty value
    // first when a row has none.
    QStringList carriers() const;
    QStringList waysOfPayment() const;

    // Names of records by code; empty when there is no such record.
    std::optional<ProductFacts> product(const QString& code) const;
    QString supplierName(const QString& code) const;

    bool orderCodeExists(const QString& code) const;
    // The date part of the server's clock, "yyyy-MM-dd".
    QString serverDate() const;

    // Before an order row is posted: the code and the customer or supplier
    // go in; an empty date becomes the server's date.
    void prepareOrderRow(db::RowEditor& row, const QString& code, const QString& partyCode) const;
    // After a new order was posted: an order saved without a code takes the
    // decimal text of its ID; a typed code stays. Returns the code it has.
    QString finishNewOrder(qint64 id) const;
    // Before a line row is posted: the product and quantity go in, a new
    // line gets the order's code.
    void prepareLineRow(db::RowEditor& row, const QString& productCode, const QString& quantity, bool inserting,
                        const QString& orderCode) const;
    // Before a payment row is posted: a new one gets the order's code, an
    // empty date the server's date.
    void preparePayment(db::RowEditor& row, bool inserting, const QString& orderCode) const;

    // After a finished print run: `counter` of the order with this code + 1
    // (null counts 0), `dateColumn` := the server's clock.
    void countPrint(const QString& orderCode, const char* counter, const char* dateColumn) const;

private:
    db::Connection& connection_;
    const OrderTables& tables_;
};

} // namespace kx::orders
