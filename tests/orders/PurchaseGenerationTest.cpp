// Purchase orders generated from a sales order: one per supplier with the
// supplier's lines, replaced on the next run, refused when the order changed
// since the window asked, and all or nothing when a run stops midway, on
// both kinds.

#include "orders/PurchaseGeneration.h"

#include "db/Transaction.h"
#include "support/DbTest.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using kx::Currency;
using namespace kx::db;
using namespace kx::orders;

namespace {

// A null pointer becomes a null value, while "0" stays a real zero, so a missing cost and a cost
// of nothing can both be stored. Other text must be a valid amount, because the parsed result is
// dereferenced at once.
QVariant amountOrNull(const char* text)
{
    return text ? QVariant::fromValue(*Currency::parse(QLatin1String(text))) : QVariant();
}

// Null is given for a null pointer alone: "" becomes an empty text, which lets the check cases
// store a null supplier and an empty one as two different things.
QVariant textOrNull(const char* text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

// Null gets a word of its own, so that a column going from null to empty text shows up as a
// difference.
QString cell(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("null") : value::toText(v);
}

// Every purchase order and purchase line with all their columns, in key
// order: what "left exactly as it was" compares (as std::string, which a
// failure prints readably).
std::vector<std::string> purchaseRows(Connection& c)
{
    // The rows include their IDs, so a run that deleted a purchase order and made an equal one
    // again would still compare as changed.
    std::vector<std::string> rows;
    for (const char* table : {"PurchaseOrder", "PurchaseOrderDetails"}) {
        const ResultSet rs = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)));
        for (const QVariantList& row : rs.rows()) {
            QStringList cells{QLatin1String(table)};
            for (const QVariant& v : row)
                cells << cell(v);
            rows.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
    }
    return rows;
}

// One line of a sales order, with its amounts as text for amountOrNull(). A null supplier and an
// empty one are different inputs here.
struct LineSpec {
    const char* supplier; // nullptr = null
    const char* product;
    const char* quantity;
    const char* cost; // nullptr = null
};

class PurchaseGenerationTest : public kx::test::DbTest {
protected:
    // othersRows() in the replacement test looks for this code literally as "|S1|", so the two
    // must be changed together.
    const QString order = QStringLiteral("S1");
    // Built from the order code above, so it has to stay declared after it: members are
    // initialized in the order of their declaration.
    const GenerationRequest request{order, QStringLiteral("C01"), QStringLiteral("张三商行")};

    // Returns the ID of the new sales line, which a generated purchase line must later carry as
    // the line it came from.
    qint64 addLine(const QString& orderCode, const LineSpec& l)
    {
        return conn().insert(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sod_supID, "
                                            "sodSalesNumber, sodCosts) VALUES (?, ?, ?, ?, ?)"),
                             {orderCode, textOrNull(l.product), textOrNull(l.supplier), amountOrNull(l.quantity),
                              amountOrNull(l.cost)},
                             QStringLiteral("ID"));
    }

    // An empty list makes an order without lines. The line IDs are dropped here, so a test that
    // needs them inserts the order itself and calls addLine().
    void addOrder(const QString& code, const std::vector<LineSpec>& lines)
    {
        conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES (?, 'C01')"), {code});
        for (const LineSpec& l : lines)
            addLine(code, l);
    }

    // In ID order, thus in the order the suppliers were handled: index 1 is the second supplier's
    // purchase order. Orders typed in by hand have no sales order code and are not found.
    QStringList purIdsOf(const QString& orderCode)
    {
        QStringList ids;
        const ResultSet rs = conn().query(
            QStringLiteral("SELECT purID FROM PurchaseOrder WHERE pur_Auto_salID = ? ORDER BY ID"), {orderCode});
        for (const QVariantList& row : rs.rows())
            ids << value::toText(row[0]);
        return ids;
    }

    // The ID the next purchase order will get: IDs are never handed out twice.
    qint64 nextPurchaseOrderId()
    {
        // Asking uses up an ID: if the probe row gets 7, the answer is 8, and a second call would
        // answer 9. An insert between this call and the run would make the answer stale.
        const qint64 id = conn().insert(QStringLiteral("INSERT INTO PurchaseOrder (purID) VALUES ('probe')"), {},
                                        QStringLiteral("ID"));
        conn().execute(QStringLiteral("DELETE FROM PurchaseOrder WHERE ID = ?"), {id});
        return id + 1;
    }

    // The supplier code is put into the SQL text because a trigger definition takes no bound
    // values, so it must not contain a quote. On the server this works once per database: the test
    // that undoes it drops the trigger but leaves the function, and creating a function that
    // exists fails.
    void failInsertsOfSupplier(const char* supplier)
    {
        if (kind() == Kind::Embedded) {
            // ABORT takes back the refused insert but leaves the transaction open, so the purchase
            // orders written before it disappear only if the generation itself rolls back.
            conn().execute(QStringLiteral("CREATE TRIGGER no_supplier BEFORE INSERT ON PurchaseOrder WHEN "
                                          "NEW.pur_supID = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(QLatin1String(supplier)));
        } else {
            conn().execute(QStringLiteral("CREATE FUNCTION no_supplier() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
            conn().execute(QStringLiteral("CREATE TRIGGER no_supplier BEFORE INSERT ON PurchaseOrder FOR EACH ROW "
                                          "WHEN (NEW.pur_supID = '%1') EXECUTE FUNCTION no_supplier()")
                               .arg(QLatin1String(supplier)));
        }
    }
};

// Suppliers in code-point order ("B" before "a"), as the embedded kind
// orders them, whatever the server's collation; lines interleaved.
const LineSpec ThreeSupplierLines[] = {
    {"c", "P1", "2", "10.5"},
    {"a", "P2", "1.25", "3.3333"},
    {"B", "P3", "4", nullptr},
    {"a", "P4", "1", "0"},
    {"c", "P5", "3", "7"},
};

// Covers a whole successful run: the check before it, the progress reports, the purchase orders
// with their lines, and the check afterwards, which must now warn of overwriting.
TEST_P(PurchaseGenerationTest, MakesOnePurchaseOrderPerSupplierWithItsLines)
{
    // A server database made with a language's collation sorts "a" before
    // "B"; the test cluster's is code-point order, so the column gets one.
    if (kind() == Kind::Server)
        conn().execute(QStringLiteral("ALTER TABLE SalesOrderDetails ALTER COLUMN sod_supID TYPE varchar(50) "
                                      "COLLATE \"und-x-icu\""));
    // Kept in the order of ThreeSupplierLines, so that the same index finds a line's specification
    // and its database ID.
    std::vector<qint64> lineIds;
    conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES (?, 'C01')"), {order});
    for (const LineSpec& l : ThreeSupplierLines)
        lineIds.push_back(addLine(order, l));
    addOrder(QStringLiteral("S2"), {{"a", "P9", "1", "1"}}); // another order's line is not taken

    ASSERT_EQ(checkGeneration(conn(), order), GenerationCheck::Fresh);
    std::vector<std::pair<int, int>> seen;
    // Returning true lets the run go on. The result is the number of purchase orders made, one for
    // each of the suppliers "B", "a" and "c".
    EXPECT_EQ(generatePurchaseOrders(conn(), request,
                                     [&](int done, int total) { seen.emplace_back(done, total); return true; }),
              3);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(conn().transactionDepth(), 0);

    // Sorting by ID gives the order of creation, so the loop below also proves that the suppliers
    // were handled in code-point order.
    const ResultSet orders = conn().query(
        QStringLiteral("SELECT ID, purID, pur_supID, pur_Auto_salID, pur_Auto_cusID, pur_Auto_cusName, purDate, "
                       "purStatus, purYingShou, purCPrint FROM PurchaseOrder ORDER BY ID"));
    ASSERT_EQ(orders.rowCount(), 3);
    // Each supplier's lines, as indexes into ThreeSupplierLines.
    const std::vector<std::pair<const char*, std::vector<size_t>>> expected = {
        {"B", {2}}, {"a", {1, 3}}, {"c", {0, 4}}};
    for (int o = 0; o < 3; ++o) {
        SCOPED_TRACE(o);
        const QString purId = value::toText(orders.valueAt(o, 1));
        // A generated purchase order's code is its own row ID written as text, which is why a
        // typed code can collide with one.
        EXPECT_EQ(purId, QString::number(value::toInt64(orders.valueAt(o, 0))));
        EXPECT_EQ(value::toText(orders.valueAt(o, 2)), QLatin1String(expected[o].first));
        EXPECT_EQ(value::toText(orders.valueAt(o, 3)), order);
        EXPECT_EQ(value::toText(orders.valueAt(o, 4)), request.customerCode);
        EXPECT_EQ(value::toText(orders.valueAt(o, 5)), request.customerName);
        EXPECT_TRUE(orders.valueAt(o, 6).isNull());
        EXPECT_TRUE(orders.valueAt(o, 7).isNull());
        EXPECT_EQ(value::toCurrency(orders.valueAt(o, 8)), Currency());
        EXPECT_EQ(value::toInt64(orders.valueAt(o, 9)), 0);

        const ResultSet lines = conn().query(
            QStringLiteral("SELECT pod_proID, podPurchaseNumber, podPurchasePrice, pod_Auto_salID, pod_Auto_sod_ID, "
                           "pod_Auto_cusID, pod_Auto_cusName FROM PurchaseOrderDetails WHERE pod_purID = ? "
                           "ORDER BY ID"),
            {purId});
        // Stops the test here on a wrong count, since the loop below indexes the expected lines by
        // row.
        ASSERT_EQ(lines.rowCount(), static_cast<int>(expected[o].second.size()));
        for (int i = 0; i < lines.rowCount(); ++i) {
            SCOPED_TRACE(i);
            // Leads from the stored line back to its source: for o = 1 (supplier "a") and i = 1, n
            // is 3, so the line must show product P4, quantity 1 and cost 0, and name lineIds[3]
            // as its origin.
            const size_t n = expected[o].second[static_cast<size_t>(i)];
            const LineSpec& l = ThreeSupplierLines[n];
            EXPECT_EQ(value::toText(lines.valueAt(i, 0)), QLatin1String(l.product));
            EXPECT_EQ(value::toCurrency(lines.valueAt(i, 1)), *Currency::parse(QLatin1String(l.quantity)));
            // P3 has no cost and must keep a null price, whereas P4 costs 0 and must keep the
            // zero: an unknown price is not turned into a free one.
            if (l.cost)
                EXPECT_EQ(value::toCurrency(lines.valueAt(i, 2)), *Currency::parse(QLatin1String(l.cost)));
            else
                EXPECT_TRUE(lines.valueAt(i, 2).isNull());
            EXPECT_EQ(value::toText(lines.valueAt(i, 3)), order);
            EXPECT_EQ(value::toText(lines.valueAt(i, 4)), QString::number(lineIds[n]));
            EXPECT_EQ(value::toText(lines.valueAt(i, 5)), request.customerCode);
            EXPECT_EQ(value::toText(lines.valueAt(i, 6)), request.customerName);
        }
    }
    // Counted without a filter: the line of order S2 would make it six.
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrderDetails"))), 5);
    EXPECT_EQ(checkGeneration(conn(), order), GenerationCheck::Overwrite);
}

// The first run makes two purchase orders for S1. The order is then edited down to one supplier,
// and the second run must leave nothing of the first while not touching S2's or the hand-typed
// rows.
TEST_P(PurchaseGenerationTest, RunAgainReplacesOnlyThisOrdersPurchaseOrders)
{
    addOrder(order, {{"a", "P1", "1", "1"}, {"b", "P2", "2", "2"}});
    addOrder(QStringLiteral("S2"), {{"a", "P3", "3", "3"}});
    generatePurchaseOrders(conn(), request);
    generatePurchaseOrders(conn(), {QStringLiteral("S2"), QStringLiteral("C02"), QStringLiteral("李四")});
    // A purchase order typed in by hand, with a line.
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('P-9', 'a')"));
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID) VALUES ('P-9', 'P1')"));
    const QStringList oldIds = purIdsOf(order);
    ASSERT_EQ(oldIds.size(), 2);
    // Generated orders and their lines carry the sales order code in a column, so rows without it
    // belong to others. The separators around the code keep a longer one such as S10 from
    // matching.
    const auto othersRows = [&] {
        std::vector<std::string> rows;
        for (const std::string& row : purchaseRows(conn()))
            if (row.find("|S1|") == std::string::npos)
                rows.push_back(row);
        return rows;
    };
    const std::vector<std::string> others = othersRows();

    // The order now has one supplier fewer and another line.
    conn().execute(QStringLiteral("UPDATE SalesOrderDetails SET sod_supID = 'c' WHERE sod_salID = ?"), {order});
    // The update moved both existing lines to supplier "c", so this third line gives three lines
    // under one supplier, hence one purchase order.
    addLine(order, {"c", "P4", "4", "4"});
    ASSERT_EQ(checkGeneration(conn(), order), GenerationCheck::Overwrite);
    ASSERT_FALSE(generatedOrdersPaid(conn(), order));
    EXPECT_EQ(generatePurchaseOrders(conn(), request), 1);

    const QStringList newIds = purIdsOf(order);
    ASSERT_EQ(newIds.size(), 1);
    EXPECT_FALSE(oldIds.contains(newIds[0]));
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrderDetails WHERE "
                                                          "pod_purID IN (?, ?)"),
                                           {oldIds[0], oldIds[1]})),
              0);
    // This count goes by sales order and the next by purchase order. Both being 3 means that the
    // new purchase order holds all the lines generated for S1 and that no stale one is left
    // elsewhere.
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrderDetails WHERE "
                                                          "pod_Auto_salID = ?"),
                                           {order})),
              3);
    EXPECT_EQ(value::toInt64(conn().scalar(
                  QStringLiteral("SELECT COUNT(*) FROM PurchaseOrderDetails WHERE pod_purID = ?"), {newIds[0]})),
              3);
    EXPECT_EQ(othersRows(), others);
}

TEST_P(PurchaseGenerationTest, APaymentOnAGeneratedOrderForbidsGeneratingAgain)
{
    addOrder(order, {{"a", "P1", "1", "1"}, {"b", "P2", "2", "2"}});
    addOrder(QStringLiteral("S2"), {{"a", "P3", "3", "3"}});
    generatePurchaseOrders(conn(), request);
    generatePurchaseOrders(conn(), {QStringLiteral("S2"), {}, {}});
    // A payment on another order's purchase order is not this order's.
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES (?, 5)"),
                   {purIdsOf(QStringLiteral("S2"))[0]});
    EXPECT_FALSE(generatedOrdersPaid(conn(), order));

    // The payment goes to the second of the two purchase orders, so a check that looked at the
    // first alone would miss it.
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES (?, 5)"),
                   {purIdsOf(order)[1]});
    EXPECT_TRUE(generatedOrdersPaid(conn(), order));
    const std::vector<std::string> before = purchaseRows(conn());
    // A try block instead of EXPECT_THROW, because the reason and the message of the exception are
    // checked too.
    try {
        generatePurchaseOrders(conn(), request);
        FAIL() << "generated over a paid purchase order";
    } catch (const GenerationRefused& e) {
        EXPECT_EQ(e.reason(), GenerationRefused::Reason::Paid);
        EXPECT_EQ(e.message(), generatedOrdersPaidText());
    }
    EXPECT_EQ(purchaseRows(conn()), before);
}

// A payment another user is saving while the generation starts: the
// generation waits for it, then refuses instead of deleting the purchase
// order the payment is for.
TEST_P(PurchaseGenerationTest, WaitsForAPaymentBeingSavedAndRefuses)
{
    addOrder(order, {{"a", "P1", "1", "1"}});
    generatePurchaseOrders(conn(), request);
    const QStringList generated = purIdsOf(order);
    ASSERT_EQ(generated.size(), 1);
    // The payment needs a connection of its own: two transactions can wait for each other's locks
    // only when they run on separate connections.
    const std::unique_ptr<Connection> other = openConnection(database().params());
    Transaction paying(*other);
    other->execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES (?, 5)"),
                   {generated[0]});

    // Atomic because the waiting loop reads it while the thread runs. The exception pointer needs
    // no such care, as it is read only after join().
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    // Until join() the thread has conn() to itself, and the test's own statements go through the
    // other connection. The catch-all is needed because an exception leaving a thread function
    // ends the program.
    std::thread generation([&] {
        try {
            generatePurchaseOrders(conn(), request);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    });
    // The server shows the wait; the embedded kind waits on its busy time-out.
    using namespace std::chrono_literals;
    // Bounds the wait, so a generation that neither blocks nor finishes cannot hang this loop.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    if (kind() == Kind::Server) {
        // A lock not granted means the generation has reached the payment's lock. The loop also
        // ends when the thread finishes early, which the assertions below then judge.
        while (!finished && std::chrono::steady_clock::now() < deadline
               && value::toInt64(other->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted"))) == 0)
            std::this_thread::sleep_for(10ms);
    } else {
        // If the thread starts later than this, the test still passes: the payment is then
        // committed already and the generation refuses just the same.
        std::this_thread::sleep_for(300ms);
    }
    // Must come before join(): the generation is waiting for this transaction, and joining first
    // would leave both sides waiting.
    paying.commit();
    generation.join();

    ASSERT_TRUE(failure) << "generated past a payment being saved";
    try {
        std::rethrow_exception(failure);
    } catch (const GenerationRefused& e) {
        EXPECT_EQ(e.reason(), GenerationRefused::Reason::Paid);
    } catch (const std::exception& e) {
        // Another error, such as a lock time-out, would also stop the run, but it is not the
        // refusal the user should get.
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(purIdsOf(order), generated);
}

// What the window is told before generating, and what the generation itself
// says when the order changed after the window asked.
struct CheckCase {
    const char* name;
    bool generatedBefore; // generated from one good line, then the lines below replaced it
    std::vector<LineSpec> lines;
    GenerationCheck check;
    // Empty when the run must go through. The test then expects exactly one purchase order, so
    // such a case may name one supplier only.
    std::optional<GenerationRefused::Reason> refusal;
};

// In the cases with a missing supplier a good line stands beside the bad one: a single bad line is
// enough to refuse the whole order.
const CheckCase CheckCases[] = {
    {"no lines", false, {}, GenerationCheck::NoLines, GenerationRefused::Reason::NoLines},
    {"lines deleted after generating", true, {}, GenerationCheck::NoLines, GenerationRefused::Reason::NoLines},
    {"a null supplier", false, {{"a", "P1", "1", "1"}, {nullptr, "P2", "1", "1"}},
     GenerationCheck::LineWithoutSupplier, GenerationRefused::Reason::LineWithoutSupplier},
    {"an empty supplier after generating", true, {{"", "P1", "1", "1"}, {"a", "P2", "1", "1"}},
     GenerationCheck::LineWithoutSupplier, GenerationRefused::Reason::LineWithoutSupplier},
    {"every supplier set", false, {{"a", "P1", "1", "1"}}, GenerationCheck::Fresh, std::nullopt},
    {"every supplier set, generated before", true, {{"a", "P1", "1", "1"}}, GenerationCheck::Overwrite,
     std::nullopt},
};

TEST_P(PurchaseGenerationTest, ChecksBeforeAndWhileGenerating)
{
    for (const CheckCase& k : CheckCases) {
        SCOPED_TRACE(k.name);
        // The cases share the order codes S1 and S2, so each starts from empty tables.
        for (const char* table : {"SalesOrder", "SalesOrderDetails", "PurchaseOrder", "PurchaseOrderDetails"})
            conn().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Another order's line without a supplier concerns only that order.
        addOrder(QStringLiteral("S2"), {{nullptr, "P9", "1", "1"}});
        addOrder(order, {});
        // Leaves a purchase order for supplier "z" whose sales line is gone. Missing lines or
        // suppliers must then be reported ahead of the overwrite warning.
        if (k.generatedBefore) {
            addLine(order, {"z", "P0", "1", "1"});
            ASSERT_EQ(generatePurchaseOrders(conn(), request), 1);
            conn().execute(QStringLiteral("DELETE FROM SalesOrderDetails WHERE sod_salID = ?"), {order});
        }
        for (const LineSpec& l : k.lines)
            addLine(order, l);

        EXPECT_EQ(checkGeneration(conn(), order), k.check);
        const std::vector<std::string> before = purchaseRows(conn());
        if (k.refusal) {
            try {
                generatePurchaseOrders(conn(), request);
                ADD_FAILURE() << "not refused";
            } catch (const GenerationRefused& e) {
                EXPECT_EQ(e.reason(), *k.refusal);
                // The refusal during the run must use the same words as the check made before it.
                EXPECT_EQ(e.message(), generationCheckText(k.check));
            }
            EXPECT_EQ(purchaseRows(conn()), before);
        } else {
            EXPECT_EQ(generatePurchaseOrders(conn(), request), 1);
            // One and not two: where a purchase order for "z" existed, it was replaced.
            EXPECT_EQ(purIdsOf(order).size(), 1);
        }
        EXPECT_EQ(conn().transactionDepth(), 0);
    }
}

// A run that stops at its second supplier, whatever stops it, keeps the
// purchase orders of the run before and makes none; once the cause is gone
// the next run goes through.
struct StopCase {
    const char* name;
    // Makes the second supplier's order fail; returns what undoes that.
    std::function<std::function<void()>()> arrange;
    // Returning false stops the run. Left empty where the database causes the stop.
    std::function<bool(int, int)> progress;
    std::function<void(const std::exception&)> verify;
};

// Each round makes a full set of purchase orders, arranges a failure, runs again and compares all
// rows with those before. It then removes the cause and expects the next run to succeed.
TEST_P(PurchaseGenerationTest, AStoppedRunKeepsThePurchaseOrdersBefore)
{
    const StopCase cases[] = {
        {"a trigger refuses the second supplier's order",
         [this]() -> std::function<void()> {
             failInsertsOfSupplier("b");
             return [this] {
                 conn().execute(QStringLiteral("DROP TRIGGER no_supplier") +
                                (kind() == Kind::Server ? QStringLiteral(" ON PurchaseOrder") : QString()));
             };
         },
         {},
         [](const std::exception& e) { EXPECT_NE(dynamic_cast<const SqlError*>(&e), nullptr) << e.what(); }},
        {"a typed purID takes the second supplier's",
         [this]() -> std::function<void()> {
             conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID) VALUES ('typed')"));
             // The typed row is inserted first because it takes an ID itself. If it gets 10, the
             // probe gets 11 and the next ID is 12, which goes to supplier "a"; 13 is then the
             // code supplier "b" will need.
             const QString second = QString::number(nextPurchaseOrderId() + 1);
             conn().execute(QStringLiteral("UPDATE PurchaseOrder SET purID = ? WHERE purID = 'typed'"), {second});
             return [this, second] {
                 conn().execute(QStringLiteral("UPDATE PurchaseOrder SET purID = 'typed' WHERE purID = ?"), {second});
             };
         },
         {},
         [](const std::exception& e) {
             const auto* sql = dynamic_cast<const SqlError*>(&e);
             ASSERT_NE(sql, nullptr) << e.what();
             // The kind of error matters here: it shows that the run met the typed code and did
             // not fail for some other reason.
             EXPECT_TRUE(sql->isUniqueViolation()) << e.what();
         }},
        {"cancelled after the first supplier", {}, [](int done, int) { return done < 1; },
         [](const std::exception& e) {
             EXPECT_NE(dynamic_cast<const GenerationCancelled*>(&e), nullptr) << e.what();
         }},
        {"cancelled after the last supplier", {}, [](int done, int total) { return done < total; },
         [](const std::exception& e) {
             EXPECT_NE(dynamic_cast<const GenerationCancelled*>(&e), nullptr) << e.what();
         }},
    };
    // With three suppliers the second one fails after one purchase order was written and before
    // another would be, so a partial result would show.
    addOrder(order, {{"a", "P1", "1", "1"}, {"b", "P2", "2", "2"}, {"c", "P3", "3", "3"}});
    for (const StopCase& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(generatePurchaseOrders(conn(), request), 3);
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('P-9', 'a')"));
        // Arranged before the snapshot below, since an arrangement may add a purchase order of its
        // own, which must not count as a change made by the run.
        const std::function<void()> undo = k.arrange ? k.arrange() : std::function<void()>();
        const std::vector<std::string> before = purchaseRows(conn());

        try {
            generatePurchaseOrders(conn(), request, k.progress);
            ADD_FAILURE() << "the run did not stop";
        } catch (const std::exception& e) {
            k.verify(e);
        }
        EXPECT_EQ(purchaseRows(conn()), before);
        EXPECT_EQ(conn().transactionDepth(), 0);

        // The cancelled cases arrange nothing and have nothing to undo; calling an empty
        // std::function would throw.
        if (undo)
            undo();
        EXPECT_EQ(generatePurchaseOrders(conn(), request), 3);
        // Removes the typed orders, so that the next round can insert 'P-9' again without breaking
        // the uniqueness of purID. The generated ones carry a sales order code and stay, to be
        // replaced by the next run.
        conn().execute(QStringLiteral("DELETE FROM PurchaseOrder WHERE pur_Auto_salID IS NULL"));
    }
}

// Gives the TEST_P bodies above their parameter; without an instantiation none of them would run.
KX_INSTANTIATE_BOTH_KINDS(PurchaseGenerationTest);

} // namespace
