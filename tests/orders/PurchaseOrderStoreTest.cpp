// The purchase list's selections on both kinds (the date query takes no
// staff condition: purchase orders know no hierarchy) and the purchase
// line view with its missing references.

#include "orders/PurchaseOrderStore.h"

#include "ListedCodes.h"
#include "support/DbTest.h"

using namespace kx::db;
using namespace kx::orders;
using Sel = OrderSelection::Kind;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
// The result is text such as "2026-03-04 23:59:59"; the format string ends in a space, so the time
// can be appended directly.
QString at(const QDate& d, const char* time) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time); }

class PurchaseOrderStoreTest : public kx::test::DbTest {
protected:
    kx::test::FreshDatabase::Content content() const override
    {
        return kx::test::FreshDatabase::Content::SchemaAndReservedRows;
    }

    void SetUp() override
    {
        DbTest::SetUp();
        // The short names differ so that a wildcard shows up: unescaped, "A%" and "a_" would both
        // match "a%b" as well as "A_b", while read literally each finds one supplier.
        const char* suppliers[][3] = {{"S1", "甲", "a%b"}, {"S2", "乙", "A_b"}, {"S3", "丙", "ok"}};
        for (const auto& [code, name, shortName] : suppliers)
            conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName, supNameAbbreviation) VALUES (?, ?, ?)"),
                           {u(code), u(name), u(shortName)});
        const QDate today = QDate::currentDate();
        // Another day of the current month: yesterday, or tomorrow when today is the 1st. 15 March
        // gives 14 March, 1 March gives 2 March, so B2 never falls into the previous month.
        const QDate month = today.addDays(today.day() == 1 ? 1 : -1);
        // A day of the current year outside the current month: 15 December when run in January,
        // otherwise 15 January. It keeps B3 in the year selection and out of the month selection.
        const QDate year = today.month() == 1 ? QDate(today.year(), 12, 15) : QDate(today.year(), 1, 15);
        // Each order stands at the edge of one selection: B1 in the last second of today, B2 in
        // the first second of another day this month, B3 in another month, B4 in the previous
        // year. S404 has no row in SupplierFile, and the null number of B4 is stored as SQL NULL.
        const struct {
            const char* code;
            const char* supplier;
            QString date;
            const char* number;
        } orders[] = {
            {"B1", "S1", at(today, "23:59:59"), "SF1"},
            {"B2", "S2", at(month, "00:00:00"), "sf2"},
            {"B3", "S3", at(year, "12:00:00"), "YD3"},
            {"B4", "S404", at(today.addYears(-1), "12:00:00"), nullptr},
        };
        for (const auto& o : orders)
            conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID, purDate, purLogisticsNumber) "
                                          "VALUES (?, ?, ?, ?)"),
                           {u(o.code), u(o.supplier), o.date, o.number ? QVariant(u(o.number)) : QVariant()});
    }

    QStringList listed(const OrderSelection& selection)
    {
        // The store only supplies the query here; the helper runs it and returns the purID values,
        // so the cases compare plain code lists.
        const PurchaseOrderStore store(conn());
        return kx::test::listedCodes(conn(), purchaseOrderList(store, selection, QDate::currentDate()), QStringLiteral("purID"));
    }
};

TEST_P(PurchaseOrderStoreTest, EachSelectionListsItsOrders)
{
    const QDate today = QDate::currentDate();
    // Used as both ends of the one-day range. B1 lies at 23:59:59 of that day, so the end date has
    // to include its whole day.
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    const struct {
        const char* what;
        OrderSelection selection;
        // Compared as a list, so the order of the codes counts too. The last case expects an empty
        // list: a bound that cannot be read as a date matches nothing instead of being ignored.
        QStringList expected;
    } cases[] = {
        {"everything, an unknown supplier too", {Sel::None}, {"B1", "B2", "B3", "B4"}},
        {"short name, any case, % literally", {Sel::ShortName, u("A%")}, {"B1"}},
        {"short name, _ literally", {Sel::ShortName, u("a_")}, {"B2"}},
        {"waybill number, any case", {Sel::LogisticsNumber, u("SF")}, {"B1", "B2"}},
        {"supplier name", {Sel::Carrier, u("乙")}, {"B2"}},
        {"no supplier name: the unknown supplier", {Sel::Carrier, {}}, {"B4"}},
        {"this year", {Sel::ThisYear}, {"B1", "B2", "B3"}},
        {"this month", {Sel::ThisMonth}, {"B1", "B2"}},
        {"today, to its last second", {Sel::Today}, {"B1"}},
        {"date query without dates: no staff condition on either kind", {Sel::DateRange}, {"B1", "B2", "B3", "B4"}},
        {"date query, one day", {Sel::DateRange, {}, day, day}, {"B1"}},
        {"date query, a text that is no date", {Sel::DateRange, {}, u("2026-13-45"), {}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listed(c.selection), c.expected) << c.what;
}

// The line view lists a line whose product or order is gone, with the
// amount computed; the supplier names offered by the supplier search are
// those of the listed orders, an unknown supplier as the empty entry.
TEST_P(PurchaseOrderStoreTest, LineViewAndSupplierNames)
{
    conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proCosts) VALUES ('P1', 'x', 1.5)"));
    // Three lines: B1 with a known product (3 × 4 = 12), B1 with the missing product P404 (2 × 0.5
    // = 1), and one for B404, which has no PurchaseOrder row.
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, "
                                  "podPurchasePrice) VALUES ('B1', 'P1', 3, 4), ('B1', 'P404', 2, 0.5), "
                                  "('B404', 'P1', 1, 1)"));
    const PurchaseOrderStore store(conn());
    const ResultSet lines = store.lineView(QStringLiteral("B1"));
    // The checks below read rows 0 and 1, so a wrong count has to end the test here.
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(value::toCurrency(lines.valueAt(0, QStringLiteral("jine"))), kx::Currency::fromInt(12));
    EXPECT_EQ(value::toText(lines.valueAt(0, QStringLiteral("supName"))), u("甲"));
    // The product's file cost, not the price of the line, which is 4.
    EXPECT_EQ(value::toCurrency(lines.valueAt(0, QStringLiteral("proCosts"))), kx::Currency::parse(u("1.5")).value());
    EXPECT_TRUE(value::isNull(lines.valueAt(1, QStringLiteral("proName"))));
    EXPECT_EQ(value::toCurrency(lines.valueAt(1, QStringLiteral("jine"))), kx::Currency::fromInt(1));
    EXPECT_EQ(store.lineView(QStringLiteral("B404")).rowCount(), 1);
    // By code point: 丙 U+4E19, 乙 U+4E59, 甲 U+7532.
    EXPECT_EQ(store.supplierNames(), (QStringList{QString(), u("丙"), u("乙"), u("甲")}));
}

// TEST_P only defines a pattern; without an instantiation the suite would have no database kind to
// run on.
KX_INSTANTIATE_BOTH_KINDS(PurchaseOrderStoreTest);

} // namespace
