// The sales order list's selection conditions and inclusion filter: which
// orders each list holds for a user, on both kinds, and the statistics flag.

#include "orders/SalesOrderConditions.h"

#include "ListedCodes.h"
#include "support/DbTest.h"

#include <optional>

using namespace kx::db;
using namespace kx::orders;
using Sel = OrderSelection::Kind;

namespace {

// The texts hold Chinese characters in UTF-8; read as Latin-1, each byte would become a character
// of its own.
QString u(const char* s) { return QString::fromUtf8(s); }

// The dates the fixture's orders carry, from the client's today. "month"
// is in this month but not today, "year" in this year but another month
// (in January a later one), "lastYear" a year ago.
struct Dates {
    // The fixture, cases() and listed() each read the current date for themselves, so their
    // results fit together only while the day stays the same.
    QDate today = QDate::currentDate();
    // The day before today, or on the 1st the day after, which keeps it in this month: the 31st
    // gives the 30th, the 1st gives the 2nd. It can therefore lie in the future, and the month's
    // list has to include later days too.
    QDate month = today.addDays(today.day() == 1 ? 1 : -1);
    // In January the 15th of January would fall in this month, so 15 December is taken instead.
    QDate year = today.month() == 1 ? QDate(today.year(), 12, 15) : QDate(today.year(), 1, 15);
    // From 29 February Qt goes to 28 February of the year before, so the date stays valid.
    QDate lastYear = today.addYears(-1);
};

QString at(const QDate& d, const char* time) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time); }

// The commas on both sides make a code match as a whole entry of a chain: ",S1," occurs in
// ",TOP,00000000,S1,S2," but would not occur in a chain that holds only S10.
constexpr const char* UserScope = ",S1,";
constexpr const char* AdminScope = ",00000000,";

class SalesOrderConditionsTest : public kx::test::DbTest {
protected:
    kx::test::FreshDatabase::Content content() const override
    {
        return kx::test::FreshDatabase::Content::SchemaAndReservedRows;
    }

    void SetUp() override
    {
        DbTest::SetUp();
        // The user is S1: S2 works under S1, X1 is a foreign chain, N1 has
        // no chain yet. The reserved 00000000 heads them all.
        const char* staff[][2] = {{"S1", ",TOP,00000000,S1,"}, {"S2", ",TOP,00000000,S1,S2,"},
                                  {"X1", ",TOP,00000000,X1,"}, {"N1", nullptr}};
        // A null pointer is bound as null, so N1 has a staff record without a chain, which is not
        // the same as a customer without staff.
        for (const auto& [code, chain] : staff)
            conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, AllLeaderVsSelfCode) VALUES (?, ?)"),
                           {u(code), chain ? QVariant(u(chain)) : QVariant()});
        // Visibility goes from the order through its customer to the staff chain, and the link can
        // break in three places: C0 has no staff, CN's staff has no chain, and C404 in the orders
        // below is no customer. The short names hold %, _, a quote and a backslash, so a search
        // that treats these as pattern signs finds too much or fails.
        const char* customers[][3] = {
            {"C1", "S1", "a%b"}, {"C2", "S2", "a_b"}, {"CX", "X1", "ax"},  {"C0", nullptr, "zero"},
            {"CN", "N1", "nc"},  {"C4", "S1", "axb"}, {"CR", "00000000", "root"}, {"C3", "S1", "o'k"},
            {"C5", "S2", "a\\b"},
        };
        for (const auto& [code, staffCode, shortName] : customers)
            conn().execute(
                QStringLiteral("INSERT INTO CustomerFile (cusID, cus_staID, cusNameAbbreviation) VALUES (?, ?, ?)"),
                {u(code), staffCode ? QVariant(u(staffCode)) : QVariant(), u(shortName)});

        const Dates d;
        const QVariant null;
        // The yes value differs by kind, so it comes from the dialect; no is written as 0.
        const QVariant yes = conn().dialect().trueValue();
        struct Order {
            const char* code;
            const char* customer; // C404 is no customer at all
            QString date;
            // Variants let the rows store null and empty text as different values. O05 has an
            // empty order status and O06 a null one, and the lists of other statuses must find
            // both. For outstanding, null counts as settled like 0, while 12.5, 3 and the overpaid
            // -5 count as unsettled.
            QVariant status, sendStatus, carrier, number, included, outstanding;
        };
        // The times test the edges of a day. O08 lies on the first second of today and must be in
        // today's list. O10 lies on the last second of a neighbouring day, usually yesterday, and
        // must stay out of it.
        const Order orders[] = {
            {"O01", "C1", at(d.today, "10:00:00"), u("交易成功"), u("已发送"), u("顺丰"), u("SF100"), yes, 0},
            {"O02", "C2", at(d.today, "15:00:00"), u("等待买家付款"), u("未发送"), u("申通"), u("ST200"), 0, 12.5},
            {"O03", "CX", at(d.today, "09:00:00"), u("交易成功"), u("已发送"), u("顺丰"), u("SF300"), yes, 0},
            {"O04", "C0", at(d.month, "12:00:00"), u("已结束"), null, null, u("A%1"), yes, null},
            {"O05", "CN", at(d.year, "12:00:00"), u(""), u(""), null, u("A_1"), 0, 0},
            {"O06", "C4", at(d.lastYear, "12:00:00"), null, u("退回"), u("韵达"), u("AX1"), yes, 3},
            {"O07", "CR", at(d.month, "08:00:00"), u("卖家已发货"), u("已发送"), u("顺丰"), u("SF700"), 0, 0},
            {"O08", "C404", at(d.today, "00:00:00"), u("等待买家确认收货"), u("已发送"), null, null, yes, 0},
            {"O09", "C3", at(d.lastYear, "00:00:00"), u("付款以前，卖家或买家主动关闭交易"), u("未发送"), u("申通"),
             u("O'1"), 0, -5},
            {"O10", "C5", at(d.month, "23:59:59"), u("交易成功"), u("已发送"), u("顺丰"), u("sf1000"), yes, 0},
        };
        // Inserted in code order, so row IDs and codes rise together and the expected lists can be
        // written from O01 upwards.
        for (const Order& o : orders)
            conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID, salDate, salStatus, salSendStatus, "
                                          "salLogisticsCarrier, salLogisticsNumber, salYn, salShangQian) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {u(o.code), u(o.customer), o.date, o.status, o.sendStatus, o.carrier, o.number, o.included,
                            o.outstanding});
    }

    // The order codes of a list in its order, as its first page reads them;
    // the key list the paged list reads on its own must agree.
    QStringList listed(const OrderSelection& selection, Inclusion inclusion, const char* scope)
    {
        // The scope goes into the store, while selection, inclusion and the current date go into
        // the list, so one fixture serves both users.
        const SalesOrderStore store(conn(), u(scope));
        return kx::test::listedCodes(conn(), salesOrderList(store, selection, inclusion, QDate::currentDate()), QStringLiteral("salID"));
    }
};

struct Case {
    const char* what;
    OrderSelection selection;
    Inclusion inclusion;
    const char* scope;
    // Compared with its order, so the right orders in a wrong sequence fail as well.
    QStringList expected;
    // Where the server kind's list differs (the date query).
    std::optional<QStringList> serverExpected = std::nullopt;
};

// Leaves both date texts empty; only range() fills them.
OrderSelection sel(Sel kind, const char* text = "") { return {kind, u(text), {}, {}}; }
OrderSelection range(const QDate& from, const QDate& to)
{
    // An invalid QDate becomes an empty text, which the date query takes as no limit on that side.
    // range({}, {}) therefore limits nothing.
    const auto text = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); };
    return {Sel::DateRange, {}, text(from), text(to)};
}

// Leaves out O03, whose customer belongs to the foreign chain of X1, and O07, whose customer
// belongs to the reserved record above S1. O04, O05 and O08 stay in because no chain can be found
// for them.
const QStringList Visible = {"O01", "O02", "O04", "O05", "O06", "O08", "O09", "O10"};
const QStringList Everything = {"O01", "O02", "O03", "O04", "O05", "O06", "O07", "O08", "O09", "O10"};

std::vector<Case> cases()
{
    // The same dates as the fixture's. A range ending on lastYear must still hold O06, sold at
    // 12:00 that day, so the end date counts as a whole day; one starting the day after leaves out
    // O06 and O09.
    const Dates d;
    const auto all = Inclusion::All;
    // Searches look for the text anywhere and ignore case: "sf" finds SF100 and sf1000, while "A_"
    // finds A_1 but not AX1. An empty carrier asks for orders with none stored, but an empty short
    // name sets no condition. In the date query the server kind leaves out O04, O07 and O08
    // wherever the embedded kind lists them; their order statuses occur on no other order here. A
    // date text that is no date gives an empty list, not an open limit.
    return {
        {"every visible order: own chain, below it, no staff, no chain, no customer", sel(Sel::None), all, UserScope,
         Visible},
        {"the reserved record's scope sees every order", sel(Sel::None), all, AdminScope, Everything},
        {"included", sel(Sel::None), Inclusion::Included, UserScope, {"O01", "O04", "O06", "O08", "O10"}},
        {"excluded", sel(Sel::None), Inclusion::Excluded, UserScope, {"O02", "O05", "O09"}},
        {"全不选", sel(Sel::Nothing), all, AdminScope, {}},
        {"已发送", sel(Sel::SendStatus, "已发送"), all, UserScope, {"O01", "O08", "O10"}},
        {"已发送, every chain", sel(Sel::SendStatus, "已发送"), all, AdminScope, {"O01", "O03", "O07", "O08", "O10"}},
        {"未发送", sel(Sel::SendStatus, "未发送"), all, UserScope, {"O02", "O09"}},
        {"other send status: null, empty, foreign", sel(Sel::SendOther), all, UserScope, {"O04", "O05", "O06"}},
        {"交易成功", sel(Sel::OrderStatus, "交易成功"), all, UserScope, {"O01", "O10"}},
        {"付款以前…", sel(Sel::OrderStatus, "付款以前，卖家或买家主动关闭交易"), all, UserScope, {"O09"}},
        {"other order status: 已结束, empty, null", sel(Sel::OrderOther), all, UserScope, {"O04", "O05", "O06"}},
        {"other order status, a foreign text too", sel(Sel::OrderOther), all, AdminScope,
         {"O04", "O05", "O06", "O07"}},
        {"other order status, included", sel(Sel::OrderOther), Inclusion::Included, UserScope, {"O04", "O06"}},
        {"other order status, excluded", sel(Sel::OrderOther), Inclusion::Excluded, UserScope, {"O05"}},
        {"settled: zero and never computed", sel(Sel::Settled), all, UserScope, {"O01", "O04", "O05", "O08", "O10"}},
        {"unsettled: owed and overpaid", sel(Sel::Unsettled), all, UserScope, {"O02", "O06", "O09"}},
        {"short name, any case", sel(Sel::ShortName, "A"), all, UserScope, {"O01", "O02", "O06", "O10"}},
        {"short name, % literally", sel(Sel::ShortName, "a%"), all, UserScope, {"O01"}},
        {"short name, _ literally", sel(Sel::ShortName, "a_"), all, UserScope, {"O02"}},
        {"short name, quote", sel(Sel::ShortName, "o'"), all, UserScope, {"O09"}},
        {"short name, backslash", sel(Sel::ShortName, "a\\"), all, UserScope, {"O10"}},
        {"short name, foreign chain hidden", sel(Sel::ShortName, "ax"), all, UserScope, {"O06"}},
        {"short name, no match", sel(Sel::ShortName, "zz"), all, UserScope, {}},
        {"short name, empty box", sel(Sel::ShortName, ""), Inclusion::Excluded, UserScope, {"O02", "O05", "O09"}},
        {"waybill number, any case", sel(Sel::LogisticsNumber, "sf"), all, UserScope, {"O01", "O10"}},
        {"waybill number, % literally", sel(Sel::LogisticsNumber, "a%"), all, UserScope, {"O04"}},
        {"waybill number, _ literally", sel(Sel::LogisticsNumber, "A_"), all, UserScope, {"O05"}},
        {"waybill number, quote", sel(Sel::LogisticsNumber, "O'"), all, UserScope, {"O09"}},
        {"carrier", sel(Sel::Carrier, "顺丰"), all, UserScope, {"O01", "O10"}},
        {"carrier, excluded", sel(Sel::Carrier, "申通"), Inclusion::Excluded, UserScope, {"O02", "O09"}},
        {"carrier, empty = none stored", sel(Sel::Carrier, ""), all, UserScope, {"O04", "O05", "O08"}},
        {"this year", sel(Sel::ThisYear), all, UserScope, {"O01", "O02", "O04", "O05", "O08", "O10"}},
        {"this month", sel(Sel::ThisMonth), all, UserScope, {"O01", "O02", "O04", "O08", "O10"}},
        {"this month, included", sel(Sel::ThisMonth), Inclusion::Included, UserScope, {"O01", "O04", "O08", "O10"}},
        {"today, the whole day", sel(Sel::Today), all, UserScope, {"O01", "O02", "O08"}},
        {"today takes no inclusion filter", sel(Sel::Today), Inclusion::Excluded, UserScope, {"O01", "O02", "O08"}},
        {"date query without dates", range({}, {}), all, UserScope, Visible,
         QStringList{"O01", "O02", "O05", "O06", "O09", "O10"}},
        {"date query without dates, every chain", range({}, {}), all, AdminScope, Everything,
         QStringList{"O01", "O02", "O03", "O05", "O06", "O09", "O10"}},
        {"date query, one day, the whole of it", range(d.today, d.today), all, UserScope, {"O01", "O02", "O08"},
         QStringList{"O01", "O02"}},
        {"date query, 止 only", range({}, d.lastYear), all, UserScope, {"O06", "O09"}},
        {"date query, 自 only", range(d.lastYear.addDays(1), {}), Inclusion::Included, UserScope,
         {"O01", "O04", "O08", "O10"}, QStringList{"O01", "O10"}},
        {"date query, a text that is no date", {Sel::DateRange, {}, u("2026-13-45"), {}}, all, UserScope, {}},
    };
}

TEST_P(SalesOrderConditionsTest, EachListHoldsItsOrders)
{
    for (const Case& c : cases()) {
        // The server's own list is used only where a case gives one; otherwise both kinds must
        // return the same orders.
        const QStringList& expected = kind() == Kind::Server && c.serverExpected ? *c.serverExpected : c.expected;
        EXPECT_EQ(listed(c.selection, c.inclusion, c.scope), expected) << c.what;
    }
}

TEST_P(SalesOrderConditionsTest, SetIncludedWritesTheKindsYesAndNo)
{
    // Returns the column as stored, so the test can look at the number itself and not only at
    // whether it reads as true.
    const auto flag = [&](const char* code) {
        return conn().scalar(QStringLiteral("SELECT salYn FROM SalesOrder WHERE salID = ?"), {u(code)});
    };
    // setIncluded() takes the row's numeric ID, while the fixture knows its orders by code.
    const auto idOf = [&](const char* code) {
        return value::toInt64(conn().scalar(QStringLiteral("SELECT ID FROM SalesOrder WHERE salID = ?"), {u(code)}));
    };
    // Both calls reverse what the fixture stored: O02 began as excluded and O01 as included. A
    // call that did nothing would fail the checks below.
    setIncluded(conn(), idOf("O02"), true);
    setIncluded(conn(), idOf("O01"), false);
    EXPECT_TRUE(value::toBool(flag("O02")));
    // Narrower than the check before it: the number must be the one this kind uses for yes.
    EXPECT_EQ(value::toInt64(flag("O02")), conn().dialect().trueValue());
    EXPECT_FALSE(value::toBool(flag("O01")));
    // Reads the change back through the inclusion filter: O02 has joined the list, O01 has left
    // it, and the other four are as they were.
    EXPECT_EQ(listed(sel(Sel::None), Inclusion::Included, UserScope), (QStringList{"O02", "O04", "O06", "O08", "O10"}));
}

KX_INSTANTIATE_BOTH_KINDS(SalesOrderConditionsTest);

} // namespace
