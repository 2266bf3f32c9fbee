/*
 * Builds the queries of the sales order window and applies its rules to rows about to be saved.
 * The order list, the single order and a customer's first order share one join and one column
 * list, so their rows can fill the same panels; only the list is limited to what the user may see.
 * prepareOrder and prepareLine change a row editor and leave posting to the caller, whereas
 * saveRecipient opens, posts and groups its own edits in a transaction. The rules common to all
 * orders and the print counting come from the base class.
 */
#include "orders/SalesOrderStore.h"

#include "db/Transaction.h"

namespace kx::orders {

namespace {

QString text(const char* s) { return QString::fromUtf8(s); }


// A text of nothing but spaces counts as empty, so prepareOrder replaces it too.
bool blank(const QVariant& v) { return db::value::toText(v).trimmed().isEmpty(); }

} // namespace

// The position of each state matters: setUpQueries picks them by index, so a new state belongs at
// the end. The list is built once, on first use, and the returned reference stays valid.
const QStringList& orderStates()
{
    static const QStringList states = {text("等待买家付款"), text("等待买家确认收货"), text("交易成功"),
                                       text("付款以前，卖家或买家主动关闭交易")};
    return states;
}

const QStringList& sendStates()
{
    static const QStringList states = {text("已发送"), text("未发送")};
    return states;
}

// This value is not one of the four in orderStates.
QString endedState() { return text("已结束"); }
QString sentState() { return text("已发送"); }

// Conditions from outside refer to the aliases s, c and f, so renaming one here breaks them. The
// left joins keep orders whose customer or staff record is missing.
QString SalesOrderStore::listFrom() const
{
    return QStringLiteral("SalesOrder s LEFT JOIN CustomerFile c ON s.sal_cusID = c.cusID "
                          "LEFT JOIN StaffFile f ON c.cus_staID = f.staID");
}

// Only s contributes its ID column, which keeps the plain name ID unique in the result.
QString SalesOrderStore::listColumns() const
{
    return QStringLiteral("s.*, c.cusName, c.cusNameAbbreviation, c.cusSex, c.cusMobileTelephone, c.cusOtherTelephone, "
                          "c.cusRemarks, c.cusPhotoAddress, c.cusProvince, c.cusCity, c.cusCounty, c.cusDistrict, "
                          "c.cusQQ, c.cusEmail, c.cusProperty, c.cus_staID, c.cusUnitName, f.staID, f.staName, "
                          "f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode");
}

db::ListStatement SalesOrderStore::orderList(const db::SqlCondition& selection) const
{
    const db::SqlCondition visible =
        db::visibilityCondition(connection().dialect(), scope_, QStringLiteral("f.AllLeaderVsSelfCode"));
    db::ListStatement statement;
    statement.columns = listColumns();
    statement.from = listFrom();
    // Both parts are put in brackets because either may contain OR. Without them, "visible AND a
    // OR b" would let rows matching b through whatever the user's visibility.
    statement.where = QLatin1Char('(') + visible.sql + QLatin1Char(')');
    statement.params = visible.params;
    if (!selection.sql.isEmpty()) {
        statement.where += QStringLiteral(" AND (") + selection.sql + QLatin1Char(')');
        // The values are bound by position, so the selection's must follow those of the visibility
        // condition, in the order of the SQL text.
        statement.params << selection.params;
    }
    // ID is the column's name in the result; s.ID is needed inside the query because CustomerFile,
    // which is joined in, has an ID as well.
    statement.key = QStringLiteral("ID");
    statement.keyExpression = QStringLiteral("s.ID");
    statement.sums = {QStringLiteral("salYingShou"), QStringLiteral("salYiShou"), QStringLiteral("salShangQian"),
                      QStringLiteral("salPrint"), QStringLiteral("salLogisticsCost"),
                      QStringLiteral("salOtherCharges")};
    return statement;
}

db::ResultSet SalesOrderStore::orderListRow(qint64 id) const
{
    return connection().query(
        QStringLiteral("SELECT %1 FROM %2 WHERE s.ID = ?").arg(listColumns(), listFrom()), {id});
}

db::ResultSet SalesOrderStore::firstOrderOfCustomer(const QString& customerCode) const
{
    const db::Dialect& d = connection().dialect();
    return connection().query(
        d.limit(QStringLiteral("SELECT %1 FROM %2 WHERE s.sal_cusID = ? ORDER BY s.ID").arg(listColumns(), listFrom()),
                1),
        {customerCode});
}

db::ResultSet SalesOrderStore::lineView(const QString& orderCode) const
{
    // A quantity of 3 at a price of 12.5 gives a jine of 37.5. In SQL a null factor makes the
    // product null, so a line without a cost has a null ChengBen, not zero.
    return connection().query(
        QStringLiteral("SELECT d.*, p.proName, p.proCosts, u.supName, s.salDate, s.salYn, c.cusID, c.cusName, "
                       "f.staID, f.staName, f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode, "
                       "d.sodSalesNumber * d.sodSalesPrice AS jine, d.sodSalesNumber * d.sodCosts AS ChengBen "
                       "FROM SalesOrderDetails d "
                       "LEFT JOIN ProductFile p ON d.sod_proID = p.proID "
                       "LEFT JOIN SupplierFile u ON d.sod_supID = u.supID "
                       "LEFT JOIN SalesOrder s ON d.sod_salID = s.salID "
                       "LEFT JOIN CustomerFile c ON s.sal_cusID = c.cusID "
                       "LEFT JOIN StaffFile f ON c.cus_staID = f.staID "
                       "WHERE d.sod_salID = ? ORDER BY d.ID"),
        {orderCode});
}

// No result means there is no such customer. A known customer with province 浙江 and city 杭州 gives
// "浙江 杭州"; with both empty the result is a single space, which prepareOrder still treats as blank.
std::optional<QString> SalesOrderStore::goodsSentTo(const QString& customerCode) const
{
    const db::ResultSet rs = connection().query(
        QStringLiteral("SELECT cusProvince, cusCity FROM CustomerFile WHERE cusID = ?"), {customerCode.trimmed()});
    if (rs.isEmpty())
        return std::nullopt;
    return db::value::toText(rs.valueAt(0, 0)) + QLatin1Char(' ') + db::value::toText(rs.valueAt(0, 1));
}

// A destination already in the row is kept. A blank one is filled from the customer, and stays
// blank if the customer code is unknown.
void SalesOrderStore::prepareOrder(db::RowEditor& row, const OrderBoxes& boxes) const
{
    prepareOrderRow(row, boxes.code, boxes.customerCode);
    if (blank(row.value(QStringLiteral("salGoodsSentTo")))) {
        if (const std::optional<QString> sentTo = goodsSentTo(boxes.customerCode))
            row.setValue(QStringLiteral("salGoodsSentTo"), *sentTo);
    }
}

void SalesOrderStore::prepareLine(db::RowEditor& row, const LineBoxes& boxes, bool inserting,
                                  const QString& orderCode) const
{
    prepareLineRow(row, boxes.productCode, boxes.quantity, inserting, orderCode);
    row.setValue(QStringLiteral("sod_supID"), boxes.supplierCode);
    // The file cost only fills a gap: a cost already in the row is kept, including 0, which is not
    // null.
    if (db::value::isNull(row.value(QStringLiteral("sodCosts"))))
        row.setValue(QStringLiteral("sodCosts"), boxes.fileCost);
}

// The customer and the order are looked up by code because the row editor opens a row by ID. If
// one of them does not exist, its part is skipped and the other is still written.
void SalesOrderStore::saveRecipient(const QString& customerCode, const QString& orderCode,
                                    const RecipientValues& values) const
{
    db::inTransaction(connection(), [&] {
        // Through the row editor, so each text is cut to its column.
        const QVariant customerId =
            connection().scalar(QStringLiteral("SELECT ID FROM CustomerFile WHERE cusID = ?"), {customerCode});
        if (!db::value::isNull(customerId)) {
            db::RowEditor customer(connection(), QStringLiteral("CustomerFile"));
            customer.edit(customerId);
            // Pairs each column with a pointer to its text, which avoids copying. All seven are
            // written every time, so a box the user has emptied also empties the column.
            const std::pair<const char*, const QString*> columns[] = {
                {"cusMobileTelephone", &values.mobile}, {"cusOtherTelephone", &values.otherTelephone},
                {"cusProvince", &values.province},      {"cusCity", &values.city},
                {"cusCounty", &values.county},          {"cusDistrict", &values.district},
                {"cusUnitName", &values.unitName}};
            for (const auto& [column, value] : columns)
                customer.setValue(QLatin1String(column), *value);
            customer.post();
        }
        const QVariant orderId =
            connection().scalar(QStringLiteral("SELECT ID FROM SalesOrder WHERE salID = ?"), {orderCode});
        if (!db::value::isNull(orderId)) {
            db::RowEditor order(connection(), QStringLiteral("SalesOrder"));
            order.edit(orderId);
            order.setValue(QStringLiteral("salGoodsSentTo"), values.goodsSentTo);
            order.post();
        }
    });
}

// Each counter has its own number and date columns, so printing a waybill leaves the order
// report's count untouched.
void SalesOrderStore::recordPrint(const QString& orderCode, PrintCounter counter) const
{
    if (counter == PrintCounter::Waybill)
        countPrint(orderCode, "salPrint", "salPrintDate");
    else
        countPrint(orderCode, "salDPrint", "salDPrintDate");
}

} // namespace kx::orders
