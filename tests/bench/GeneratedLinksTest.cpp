// Generated rows that refer to each other across tables: purchase orders
// made from sales orders, the platform download tables, and the IDs the
// generator writes itself.

#include "bench/DataGenerator.h"

#include "GeneratorTestSupport.h"
#include "db/RowEditor.h"
#include "support/DbTest.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using kx::Currency;
using kx::bench::GenerateOptions;
using kx::bench::generateData;
using kx::test::count;
using kx::test::FreshDatabase;
using kx::test::smallOptions;
using namespace kx::db;

namespace {

// Compared with both salStatus of the shop's own sales orders and tao_salStatus of the downloaded
// trades, so the two must use exactly this text.
const QString Cancelled = QStringLiteral("付款以前，卖家或买家主动关闭交易");

// Figures are compared as Currency rather than as text, so that 10 and 10.0000 count as the same
// amount.
Currency amount(const QVariant& v)
{
    return value::toCurrency(v);
}

// An amount the platform sent as text; a text that is no amount fails the test.
Currency platformAmount(const QString& text)
{
    const auto parsed = Currency::parse(text);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. The caller goes on with a default Currency, so one bad text may cause further
    // failures after this one.
    EXPECT_TRUE(parsed.has_value()) << "not an amount: " << text.toStdString();
    return parsed.value_or(Currency());
}

// The queries run on the database that DbTest provides. Each test fills it with generateData first
// and then reads the tables back into maps to compare them.
class GeneratedLinksTest : public kx::test::DbTest {
protected:
    // The rows of a query as texts by column name.
    std::vector<QMap<QString, QVariant>> rowsOf(const QString& sql)
    {
        const ResultSet rs = conn().query(sql);
        std::vector<QMap<QString, QVariant>> rows;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QMap<QString, QVariant> row;
            // Keys are put in lower case, so a lookup doesn't depend on how the database spells
            // its column names. Two columns of the same name would share one entry, the later one
            // winning.
            for (int c = 0; c < rs.columnNames().size(); ++c)
                row.insert(rs.columnNames().at(c).toLower(), rs.valueAt(r, c));
            rows.push_back(row);
        }
        return rows;
    }
};

// Lowers the name to match the keys made by rowsOf. A column that the query didn't select yields
// an invalid QVariant instead of an error, so new checks need their column added to the SELECT.
QString text(const QMap<QString, QVariant>& row, const char* column)
{
    return value::toText(row.value(QString::fromLatin1(column).toLower()));
}

// Loads sales lines, sales orders, customers and purchase lines into maps, then walks the purchase
// orders and follows their references through them. An order with a pur_Auto_salID must mirror
// that sale; one without must carry no reference at all.
TEST_P(GeneratedLinksTest, PurchaseOrdersGeneratedFromASalesOrderCopyItsLinesPerSupplier)
{
    const GenerateOptions options = smallOptions();
    generateData(conn(), options);

    std::map<QString, QMap<QString, QVariant>> salesLines; // by ID
    for (const auto& row : rowsOf(QStringLiteral(
             "SELECT ID, sod_salID, sod_proID, sod_supID, sodSalesNumber, sodCosts FROM SalesOrderDetails")))
        salesLines[text(row, "ID")] = row;
    std::map<QString, QMap<QString, QVariant>> salesOrders; // by salID
    for (const auto& row : rowsOf(QStringLiteral("SELECT salID, sal_cusID, salDate, salStatus FROM SalesOrder")))
        salesOrders[text(row, "salID")] = row;
    std::map<QString, QString> customerNames;
    for (const auto& row : rowsOf(QStringLiteral("SELECT cusID, cusName FROM CustomerFile")))
        customerNames[text(row, "cusID")] = text(row, "cusName");
    // A multimap, since one purchase code has several lines; equal_range below fetches them all at
    // once.
    std::multimap<QString, QMap<QString, QVariant>> linesOf; // by purchase code
    for (const auto& row : rowsOf(QStringLiteral(
             "SELECT pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice, pod_Auto_salID, pod_Auto_sod_ID, "
             "pod_Auto_cusID, pod_Auto_cusName FROM PurchaseOrderDetails ORDER BY ID")))
        linesOf.emplace(text(row, "pod_purID"), row);

    int generated = 0, entered = 0;
    // Both sets live outside the loop because the rules span orders: a sale and supplier pair
    // occurs once, and a sales line is copied once in the whole table. They also feed the
    // completeness check at the end.
    std::set<std::pair<QString, QString>> orderAndSupplier;
    std::set<QString> copiedLines;
    for (const auto& p : rowsOf(QStringLiteral("SELECT ID, purID, pur_supID, purDate, pur_Auto_salID, pur_Auto_cusID, "
                                               "pur_Auto_cusName FROM PurchaseOrder"))) {
        const QString code = text(p, "purID");
        const QString sale = text(p, "pur_Auto_salID");
        SCOPED_TRACE(code.toStdString());
        const auto [first, last] = linesOf.equal_range(code);
        ASSERT_NE(first, last) << "no lines";
        // An empty pur_Auto_salID marks an order entered directly. It has a CG code, and neither
        // its head nor its lines may name a sale or a customer.
        if (sale.isEmpty()) {
            ++entered;
            EXPECT_TRUE(code.startsWith(QStringLiteral("CG")));
            EXPECT_TRUE(text(p, "pur_Auto_cusID").isEmpty() && text(p, "pur_Auto_cusName").isEmpty());
            for (auto it = first; it != last; ++it)
                for (const char* column : {"pod_Auto_salID", "pod_Auto_sod_ID", "pod_Auto_cusID", "pod_Auto_cusName"})
                    EXPECT_TRUE(text(it->second, column).isEmpty()) << column;
            continue;
        }

        ++generated;
        EXPECT_EQ(code, text(p, "ID")) << "the generation names the order by its ID";
        // Has to stop the test here: operator[] on the next line would quietly insert an empty row
        // for an unknown sale.
        ASSERT_TRUE(salesOrders.count(sale)) << sale.toStdString();
        const auto& order = salesOrders[sale];
        EXPECT_NE(text(order, "salStatus"), Cancelled);
        EXPECT_EQ(text(p, "pur_Auto_cusID"), text(order, "sal_cusID"));
        EXPECT_EQ(text(p, "pur_Auto_cusName"), customerNames[text(order, "sal_cusID")]);
        // This compares texts, which matches the order in time only as long as dates are written
        // year first and with fixed width.
        EXPECT_GE(text(p, "purDate"), text(order, "salDate"));
        // A sale whose lines belong to suppliers A, A and B gives two purchase orders, one for A
        // with two lines and one for B. A second order for A would make this insert fail.
        EXPECT_TRUE(orderAndSupplier.insert({sale, text(p, "pur_supID")}).second) << "a supplier's second order";
        for (auto it = first; it != last; ++it) {
            const auto& line = it->second;
            const QString salesLine = text(line, "pod_Auto_sod_ID");
            SCOPED_TRACE(salesLine.toStdString());
            EXPECT_EQ(text(line, "pod_Auto_salID"), sale);
            EXPECT_EQ(text(line, "pod_Auto_cusID"), text(p, "pur_Auto_cusID"));
            EXPECT_EQ(text(line, "pod_Auto_cusName"), text(p, "pur_Auto_cusName"));
            ASSERT_TRUE(salesLines.count(salesLine)) << "no such sales line";
            const auto& source = salesLines[salesLine];
            EXPECT_EQ(text(source, "sod_salID"), sale);
            EXPECT_EQ(text(source, "sod_supID"), text(p, "pur_supID"));
            EXPECT_EQ(text(line, "pod_proID"), text(source, "sod_proID"));
            // These lookups bypass text(), so the column names must be written in lower case here.
            EXPECT_EQ(amount(line.value(QStringLiteral("podpurchasenumber"))),
                      amount(source.value(QStringLiteral("sodsalesnumber"))));
            // The purchase price comes from the sales line's cost, not from its sales price.
            EXPECT_EQ(amount(line.value(QStringLiteral("podpurchaseprice"))), amount(source.value(QStringLiteral("sodcosts"))));
            EXPECT_TRUE(copiedLines.insert(salesLine).second) << "a sales line copied twice";
        }
    }
    // Without these two, data holding only one sort of order would pass with the other branch
    // never run.
    EXPECT_GT(generated, 0);
    EXPECT_GT(entered, 0);

    // A sales order that was generated from has every line copied.
    std::set<QString> generatedFrom;
    for (const auto& [sale, supplier] : orderAndSupplier)
        generatedFrom.insert(sale);
    // Looks from the sales side, as the loop above sees only lines that were copied. If three of a
    // sale's four lines were copied, the fourth is reported here.
    for (const auto& [id, line] : salesLines)
        if (generatedFrom.count(text(line, "sod_salID"))) {
            EXPECT_TRUE(copiedLines.count(id)) << "sales line " << id.toStdString() << " was left out";
        }
}

// The pace of generated orders: the share of all purchase orders, give or
// take one sales order's suppliers.
TEST(GeneratedLinksShareTest, PurchaseOrdersFromSalesKeepToTheShareAskedFor)
{
    GenerateOptions options = smallOptions();
    options.salesOrders = 300;
    options.purchaseOrders = 60;
    options.downloadTrades = 0;
    // One sale brings in an order for each of its suppliers, so the count moves in steps and can't
    // hit the share exactly. The tolerance is 4 with smallOptions.
    const qint64 slack = options.linesPerOrder;
    for (const int percent : {0, 30, 50, 100}) {
        SCOPED_TRACE(percent);
        options.purchasesFromSales = percent;
        // A new database for each share, since the counts below cover the whole table and would
        // include the previous round's orders.
        FreshDatabase db(Kind::Embedded, FreshDatabase::Content::Schema);
        generateData(db.connection(), options);
        const qint64 generated =
            count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder WHERE pur_Auto_salID IS NOT NULL"));
        EXPECT_EQ(count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder")), options.purchaseOrders);
        // Multiplied before dividing, or every share below 100 would become 0. For 60 orders and
        // 30 percent, 18 are asked for and 14 to 22 accepted.
        const qint64 asked = qint64(options.purchaseOrders) * percent / 100;
        EXPECT_GE(generated, asked - slack);
        EXPECT_LE(generated, asked + slack);
        // The tolerance alone would let up to 4 generated orders through when none are wanted.
        if (percent == 0) {
            EXPECT_EQ(generated, 0);
        }
    }
}

// The tables are read in the order items, orders, trades, buyers, because each step fills the map
// that the next one checks against.
TEST_P(GeneratedLinksTest, DownloadTablesAgreeWithEachOther)
{
    const GenerateOptions options = smallOptions();
    generateData(conn(), options);

    const std::set<QString> tradeStatuses = {
        QStringLiteral("没有创建支付宝交易"), QStringLiteral("等待买家付款"), QStringLiteral("等待卖家发货"),
        QStringLiteral("等待买家确认收货"), QStringLiteral("买家已签收"), QStringLiteral("交易成功"),
        QStringLiteral("付款以后用户退款成功，交易自动关闭"), Cancelled};
    // The empty text stands for an order without a refund.
    const std::set<QString> refundStatuses = {
        QString(), QStringLiteral("买家已经申请退款，等待卖家同意"), QStringLiteral("卖家已经同意退款，等待买家退货"),
        QStringLiteral("买家已经退货，等待卖家确认收货"), QStringLiteral("卖家拒绝退款"), QStringLiteral("退款关闭"),
        QStringLiteral("退款成功")};
    // Checks the form only, not whether the month, day or time exists.
    const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

    // Listed items: the shop's products as the platform shows them.
    QStringList productTitles;
    // The space after the size belongs to the prefix: it keeps a size of 5 from matching a title
    // with 50.
    for (const auto& p : rowsOf(QStringLiteral("SELECT proName, proSize FROM ProductFile")))
        productTitles << text(p, "proName") + QLatin1Char(' ') + text(p, "proSize") + QLatin1Char(' ');
    std::map<QString, QMap<QString, QVariant>> items;
    for (const auto& item : rowsOf(QStringLiteral("SELECT * FROM TaoBaoSellProduct"))) {
        const QString title = text(item, "tao_proTitle");
        SCOPED_TRACE(title.toStdString());
        items[text(item, "tao_proID")] = item;
        EXPECT_TRUE(std::any_of(productTitles.cbegin(), productTitles.cend(),
                                [&](const QString& p) { return title.startsWith(p); }));
        EXPECT_GT(platformAmount(text(item, "tao_proRetailPrice")), Currency());
        EXPECT_FALSE(text(item, "tao_proType").isEmpty());
        EXPECT_TRUE(dateForm.match(text(item, "tao_proOnsellDate")).hasMatch());
        EXPECT_EQ(text(item, "tao_proStatus"), QStringLiteral("onsale"));
        EXPECT_TRUE(text(item, "tao_proName").isEmpty()) << "the console never writes it";
    }
    // The map is keyed by tao_proID, so a repeated ID would also make this count fall short.
    EXPECT_EQ(qint64(items.size()), options.products);

    // A trade's figures follow from its orders.
    struct Sums {
        Currency money;
        qint64 pieces = 0;
        int orders = 0;
        QString firstItem;
        bool refund = false;
        // Starts true and drops at the first order whose refund hasn't succeeded. It can't be true
        // for want of orders, as an entry is made only when an order is read.
        bool allRefunded = true;
    };
    std::map<QString, Sums> perTrade;
    // The order by ID decides which item becomes firstItem, which is later compared with A7.
    for (const auto& o : rowsOf(QStringLiteral("SELECT * FROM TaoBaoSellDetails ORDER BY ID"))) {
        SCOPED_TRACE(text(o, "tao_sodID").toStdString());
        const QString item = text(o, "tao_sod_proID");
        ASSERT_TRUE(items.count(item)) << "an order of an item not listed";
        EXPECT_EQ(text(o, "tao_sodProductTitle"), text(items[item], "tao_proTitle"));
        EXPECT_EQ(text(o, "tao_sodSalesPrice"), text(items[item], "tao_proRetailPrice"));
        const qint64 number = text(o, "tao_sodSalesNumber").toLongLong();
        EXPECT_GE(number, 1);
        const Currency money = platformAmount(text(o, "tao_sodMoney"));
        // A price of 10.50 and 3 pieces must give 31.50.
        EXPECT_EQ(money.raw(), platformAmount(text(o, "tao_sodSalesPrice")).raw() * number);
        const QString refund = text(o, "tao_sodStatus");
        EXPECT_TRUE(refundStatuses.count(refund)) << refund.toStdString();
        Sums& s = perTrade[text(o, "tao_sod_salID")];
        s.money += money;
        s.pieces += number;
        if (s.orders++ == 0)
            s.firstItem = item;
        // Any refund status counts, even a refused or closed one, whereas allRefunded accepts only
        // a successful refund.
        s.refund = s.refund || !refund.isEmpty();
        s.allRefunded = s.allRefunded && refund == QStringLiteral("退款成功");
    }

    std::map<QString, QString> lastTradeOf; // buyer -> trade, in the order of the download
    for (const auto& t : rowsOf(QStringLiteral("SELECT * FROM TaoBaoSell ORDER BY ID"))) {
        const QString tid = text(t, "tao_salID");
        SCOPED_TRACE(tid.toStdString());
        ASSERT_TRUE(perTrade.count(tid)) << "a trade without orders";
        const Sums& s = perTrade[tid];
        const QString status = text(t, "tao_salStatus");
        EXPECT_TRUE(tradeStatuses.count(status)) << status.toStdString();
        EXPECT_LE(s.orders, 3);
        EXPECT_TRUE(dateForm.match(text(t, "tao_salDate")).hasMatch());
        EXPECT_GE(text(t, "tao_salEditDate"), text(t, "tao_salDate"));
        EXPECT_EQ(text(t, "A6"), QString::number(s.pieces));
        EXPECT_EQ(text(t, "A7"), s.firstItem);
        EXPECT_EQ(platformAmount(text(t, "tao_salYingShou")), s.money);
        // Logistics are added to this figure but not to tao_salYingShou: goods of 50.00 and
        // logistics of 8.00 give 50.00 there and 58.00 here, whatever the trade's status.
        EXPECT_EQ(platformAmount(text(t, "tao_salYiShou")),
                  s.money + platformAmount(text(t, "tao_salLogisticsCost")));
        EXPECT_EQ(text(t, "tao_salTuiKuan"), s.refund ? QStringLiteral("有退款订单") : QString());
        // Checked in one direction only: a trade whose orders are all refunded may still have
        // another status.
        if (status == QStringLiteral("付款以后用户退款成功，交易自动关闭")) {
            EXPECT_TRUE(s.allRefunded);
        }
        if (status == Cancelled || status == QStringLiteral("等待买家付款")) {
            EXPECT_FALSE(s.refund) << "a refund of an unpaid trade";
        }
        // Later trades overwrite earlier ones, so the buyer's trade with the highest ID remains.
        lastTradeOf[text(t, "tao_sal_cusID")] = tid;
    }
    // Counted from the trades that the orders name, so an order pointing to a trade outside the
    // table shows up as one too many.
    EXPECT_EQ(qint64(perTrade.size()), options.downloadTrades);

    // One row per buyer, holding his last trade.
    std::set<QString> buyers;
    for (const auto& b : rowsOf(QStringLiteral("SELECT * FROM TaoBaoSellCustomer"))) {
        const QString buyer = text(b, "tao_cusID");
        SCOPED_TRACE(buyer.toStdString());
        EXPECT_TRUE(buyers.insert(buyer).second);
        EXPECT_EQ(text(b, "tao_cusSodID"), lastTradeOf[buyer]);
        for (const char* column : {"tao_cusName", "tao_cusAnotherName", "tao_cusMobileTelephone", "tao_cusProvince",
                                   "tao_cusCity", "tao_cusPostCode", "tao_cusRemarks"})
            EXPECT_FALSE(text(b, column).isEmpty()) << column;
    }
    // The lookup above has made every listed buyer a key of lastTradeOf, so equal sizes mean that
    // no trade's buyer lacks a row.
    EXPECT_EQ(buyers.size(), lastTradeOf.size());
    // With one trade per buyer, the last trade would also be the first, and the check of
    // tao_cusSodID would prove little.
    EXPECT_LT(buyers.size(), perTrade.size()) << "some buyers should come back";
}

// The generator writes the IDs of sales lines and purchase orders itself
// (purchase codes and copied lines name them); the program's next rows must
// still get IDs of their own.
TEST_P(GeneratedLinksTest, TheProgramsNextRowsGetUnusedIds)
{
    generateData(conn(), smallOptions());
    const std::pair<const char*, const char*> tables[] = {{"SalesOrderDetails", "sodRemarks"},
                                                          {"PurchaseOrder", "purRemarks"},
                                                          {"SalesOrder", "salRemarks"},
                                                          {"StaffFile", "staRemarks"}};
    for (const auto& [table, column] : tables) {
        SCOPED_TRACE(table);
        // Read before the new row is added. An ID above the maximum can't be in use, though this
        // also rejects one that fills a gap.
        const qint64 last = count(conn(), QStringLiteral("SELECT MAX(ID) FROM %1").arg(QLatin1String(table)));
        RowEditor row(conn(), QString::fromLatin1(table));
        row.append();
        row.setValue(QString::fromLatin1(column), QStringLiteral("新的一行"));
        // A DbError, such as one for a duplicate key, is recorded as a failure of this table and
        // the loop goes on to the next.
        try {
            EXPECT_GT(value::toInt64(row.post()), last);
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Applies to the TEST_P cases; the share test is a plain TEST that opens embedded databases
// itself.
KX_INSTANTIATE_BOTH_KINDS(GeneratedLinksTest);

} // namespace
