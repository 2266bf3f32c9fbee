#include "orders/PurchaseGeneration.h"

#include "db/Schema.h"
#include "db/Transaction.h"

#include <vector>

namespace kx::orders {

namespace {

// The condition that a line names no supplier.
const char* const NoSupplierSql = "(sod_supID IS NULL OR sod_supID = '')";

// A text as the column keeps it, so a long name cannot fail the server's
// varchar where the embedded kind would keep it whole.
QString fitted(const char* table, const char* column, const QString& text)
{
    const db::TableDef* t = db::findTable(QLatin1String(table));
    const db::ColumnDef* c = t ? t->column(QLatin1String(column)) : nullptr;
    return c ? db::value::cutToWidth(text, c->width) : text;
}

struct Line {
    qint64 id = 0;
    QString supplier;
    QVariant product;
    QVariant quantity;
    QVariant cost;
};

// The order's lines grouped by supplier (code points, as both kinds order
// them), each supplier's lines by ID.
std::vector<Line> readLines(db::Connection& c, const QString& orderCode)
{
    const db::ResultSet rs = c.query(
        QStringLiteral("SELECT ID, sod_supID, sod_proID, sodSalesNumber, sodCosts FROM SalesOrderDetails "
                       "WHERE sod_salID = ? ORDER BY %1, ID")
            .arg(c.dialect().codePointOrder(QStringLiteral("sod_supID"))),
        {orderCode});
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(rs.rowCount()));
    for (const QVariantList& row : rs.rows())
        lines.push_back({db::value::toInt64(row[0]), db::value::toText(row[1]), row[2], row[3], row[4]});
    return lines;
}

bool exists(db::Connection& c, const QString& select, const QString& value)
{
    return !c.query(c.dialect().limit(select, 1), {value}).isEmpty();
}

int countSuppliers(const std::vector<Line>& lines)
{
    int n = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (i == 0 || lines[i].supplier != lines[i - 1].supplier)
            ++n;
    return n;
}

QString refusalText(GenerationRefused::Reason reason)
{
    switch (reason) {
    case GenerationRefused::Reason::NoLines:
        return generationCheckText(GenerationCheck::NoLines);
    case GenerationRefused::Reason::LineWithoutSupplier:
        return generationCheckText(GenerationCheck::LineWithoutSupplier);
    case GenerationRefused::Reason::Paid:
        return generatedOrdersPaidText();
    }
    return {};
}

} // namespace

QString generationCheckText(GenerationCheck check)
{
    switch (check) {
    case GenerationCheck::NoLines:
        return QStringLiteral("销售明细不存在!");
    case GenerationCheck::LineWithoutSupplier:
        return QStringLiteral("此功能要求本订单明细所有\"供方名称\"均不能为空!");
    case GenerationCheck::Fresh:
        return QStringLiteral("确认生成订货单?");
    case GenerationCheck::Overwrite:
        return QStringLiteral("此订单已生成进货单,确认覆盖以前的进货单?");
    }
    return {};
}

QString generatedOrdersPaidText()
{
    return QStringLiteral("此订单生成的进货单某些已付款,不允许继续!");
}

GenerationRefused::GenerationRefused(Reason reason)
    : std::runtime_error(refusalText(reason).toStdString()), reason_(reason), message_(refusalText(reason))
{
}

GenerationCheck checkGeneration(db::Connection& c, const QString& orderCode)
{
    const db::ResultSet lines = c.query(
        QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN %1 THEN 1 ELSE 0 END) FROM SalesOrderDetails "
                       "WHERE sod_salID = ?")
            .arg(QLatin1String(NoSupplierSql)),
        {orderCode});
    if (db::value::toInt64(lines.valueAt(0, 0)) == 0)
        return GenerationCheck::NoLines;
    if (db::value::toInt64(lines.valueAt(0, 1)) > 0)
        return GenerationCheck::LineWithoutSupplier;
    return exists(c, QStringLiteral("SELECT 1 FROM PurchaseOrder WHERE pur_Auto_salID = ?"), orderCode)
               ? GenerationCheck::Overwrite
               : GenerationCheck::Fresh;
}

bool generatedOrdersPaid(db::Connection& c, const QString& orderCode)
{
    return exists(c,
                  QStringLiteral("SELECT 1 FROM PurchaseOrderPayments WHERE pop_purID IN "
                                 "(SELECT purID FROM PurchaseOrder WHERE pur_Auto_salID = ?)"),
                  orderCode);
}

int generatePurchaseOrders(db::Connection& c, const GenerationRequest& request,
                           const std::function<bool(int done, int total)>& progress)
{
    const QString& code = request.orderCode;
    const QString customerCode = fitted("PurchaseOrder", "pur_Auto_cusID", request.customerCode);
    const QString customerName = fitted("PurchaseOrder", "pur_Auto_cusName", request.customerName);
    return db::inTransaction(c, [&] {
        // On the server, a second generation of the same order would not see
        // the rows this one inserts and would keep both sets, and a payment
        // committed after the check would lose its purchase order: both wait
        // until this transaction ends. The embedded kind's writing
        // transaction holds the only write lock already.
        for (const char* table : {"PurchaseOrder", "PurchaseOrderPayments"}) {
            const QString lock = c.dialect().lockTableForWritingSql(QLatin1String(table));
            if (!lock.isEmpty())
                c.execute(lock);
        }

        // The lines are read once: what is checked is what is written.
        const std::vector<Line> lines = readLines(c, code);
        if (lines.empty())
            throw GenerationRefused(GenerationRefused::Reason::NoLines);
        for (const Line& l : lines)
            if (l.supplier.isEmpty())
                throw GenerationRefused(GenerationRefused::Reason::LineWithoutSupplier);
        if (generatedOrdersPaid(c, code))
            throw GenerationRefused(GenerationRefused::Reason::Paid);

        c.execute(QStringLiteral("DELETE FROM PurchaseOrderDetails WHERE pod_Auto_salID = ?"), {code});
        c.execute(QStringLiteral("DELETE FROM PurchaseOrder WHERE pur_Auto_salID = ?"), {code});

        const int total = countSuppliers(lines);
        int done = 0;
        for (size_t first = 0; first < lines.size();) {
            const QString& supplier = lines[first].supplier;
            // Inserted without a purID: the unique index exempts null until
            // the ID it is named after is known.
            const qint64 id = c.insert(QStringLiteral("INSERT INTO PurchaseOrder (pur_supID, pur_Auto_salID, "
                                                      "pur_Auto_cusID, pur_Auto_cusName) VALUES (?, ?, ?, ?)"),
                                       {supplier, code, customerCode, customerName}, QStringLiteral("ID"));
            const QString purId = QString::number(id);
            c.execute(QStringLiteral("UPDATE PurchaseOrder SET purID = ? WHERE ID = ?"), {purId, id});
            size_t next = first;
            for (; next < lines.size() && lines[next].supplier == supplier; ++next) {
                const Line& l = lines[next];
                c.execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, "
                                         "podPurchasePrice, pod_Auto_salID, pod_Auto_sod_ID, pod_Auto_cusID, "
                                         "pod_Auto_cusName) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {purId, l.product, l.quantity, l.cost, code, QString::number(l.id), customerCode,
                           customerName});
            }
            first = next;
            if (progress && !progress(++done, total))
                throw GenerationCancelled();
        }
        return total;
    });
}

} // namespace kx::orders
