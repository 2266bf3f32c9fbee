#pragma once

#include "db/Connection.h"
#include "orders/OrderStore.h"
#include "db/ListStatement.h"
#include "db/RowEditor.h"
#include "db/Visibility.h"
#include "text/Currency.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kx::orders {

// The order states offered by the status drop-down, in its order, and the
// values double-clicking the two status drop-downs sets.
const QStringList& orderStates();
const QStringList& sendStates();
QString endedState();   // "已结束"
QString sentState();    // "已发送"

// What the user put into the plain boxes of the order panel (the bound
// boxes travel in the row itself).
struct OrderBoxes {
    QString code;         // the order code box; empty = the ID after insert
    QString customerCode; // the hidden customer-code box
};

// The plain boxes of the line panel.
struct LineBoxes {
    QString productCode;
    QString supplierCode;
    QString quantity;
    QVariant fileCost;    // the product's proCosts as read when it was chosen or shown
};

// What the recipient panel writes back: the customer's telephones and
// address, and the order's destination; never the customer's name.
struct RecipientValues {
    QString mobile, otherTelephone, province, city, county, district, unitName;
    QString goodsSentTo;
};

// The two print counters of an order.
enum class PrintCounter {
    Waybill,     // salPrint, salPrintDate ("快递打印")
    OrderReport, // salDPrint, salDPrintDate ("订单打印")
};

// The statements and save rules of the sales order window on a connection,
// for a user's visibility. No window: the platform console and the tests
// call them the same way. Every value is bound.
class SalesOrderStore : public OrderStore {
public:
    SalesOrderStore(db::Connection& connection, QString userScope)
        : OrderStore(connection, SalesTables), scope_(std::move(userScope))
    {
    }

    // The order list: every order with its customer and that customer's
    // staff member (outer joins), within the user's visibility, and the
    // extra condition `selection` when given. Ordered by ID.
    db::ListStatement orderList(const db::SqlCondition& selection = {}) const;
    // Rows of the order list statement without the visibility condition
    // (the recipient panel): the order of this ID, or the first order (by
    // ID) of a customer. Empty when there is none.
    db::ResultSet orderListRow(qint64 id) const;
    db::ResultSet firstOrderOfCustomer(const QString& customerCode) const;

    // The lines of an order with their product, supplier, order, customer
    // and staff columns and the computed jine (amount) and ChengBen (cost),
    // by line ID; lines whose references are missing are listed too.
    db::ResultSet lineView(const QString& orderCode) const;
    // "cusProvince cusCity" of a customer (its code trimmed); empty when
    // there is no such customer.
    std::optional<QString> goodsSentTo(const QString& customerCode) const;

    // Before an order row is posted: the plain boxes go in; an empty date
    // becomes the server's date, an empty "产品发往" the customer's province
    // and city.
    void prepareOrder(db::RowEditor& row, const OrderBoxes& boxes) const;
    // Before a line row is posted: the plain boxes go in, a new line gets
    // the order's code, an empty cost the product's file cost.
    void prepareLine(db::RowEditor& row, const LineBoxes& boxes, bool inserting, const QString& orderCode) const;
    // The recipient panel's "保存": the customer's columns and the order's
    // "产品发往", in one transaction.
    void saveRecipient(const QString& customerCode, const QString& orderCode, const RecipientValues& values) const;

    // After a finished print run: the counter of the order with this code
    // + 1 (null counts 0), its date := the server's clock.
    void recordPrint(const QString& orderCode, PrintCounter counter) const;

private:
    QString listFrom() const;
    QString listColumns() const;

    QString scope_;
};

} // namespace kx::orders
