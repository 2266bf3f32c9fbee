// Moving customers to another staff member on both kinds: the outstanding
// rule, a whole list in one transaction (a failure moves nobody).

#include "browse/CustomerTransfer.h"
#include "browse/BrowseViews.h"

#include "support/DbTest.h"

#include <stdexcept>

using namespace kx::db;
using namespace kx::browse;

namespace {

// Seeds four customers of staff member S whose owed amounts are zero, positive, null and negative,
// then calls the transfer functions directly and reads cus_staID back through staffOf(). The
// single move is checked by its outcome, the list move by its rollback, its return value and its
// progress calls, and customersOf() by the codes it draws from a filtered view.
class CustomerTransferTest : public kx::test::DbTest {
protected:
    kx::test::FreshDatabase::Content content() const override
    {
        return kx::test::FreshDatabase::Content::SchemaAndReservedRows;
    }
    void SetUp() override
    {
        DbTest::SetUp();
        const struct {
            const char* code;
            const char* owed; // null: never computed
        } customers[] = {{"C1", "0"}, {"C2", "0.01"}, {"C3", nullptr}, {"C4", "-5"}};
        // C3's missing amount is bound as an invalid QVariant, so the column holds NULL and not 0.
        for (const auto& c : customers)
            conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cus_staID, cusShangQian) VALUES (?, 'S', ?)"),
                           {QLatin1String(c.code), c.owed ? QVariant(QLatin1String(c.owed)) : QVariant()});
    }
    QString staffOf(const char* code)
    {
        return value::toText(
            conn().scalar(QStringLiteral("SELECT cus_staID FROM CustomerFile WHERE cusID = ?"), {QLatin1String(code)}));
    }
};

TEST_P(CustomerTransferTest, OneCustomerMovesUnlessItOwes)
{
    // The rows share one database, so their order counts: C2 is first refused and must still be
    // with S when the fifth row moves it. Anything but zero holds a customer back, a credit of -5
    // included, while NULL passes as settled.
    const struct {
        const char* code;
        bool includeUnsettled;
        TransferOutcome outcome;
    } cases[] = {
        {"C1", false, TransferOutcome::Moved},         {"C2", false, TransferOutcome::LeftUnsettled},
        {"C3", false, TransferOutcome::Moved},         {"C4", false, TransferOutcome::LeftUnsettled},
        {"C2", true, TransferOutcome::Moved},          {"C404", true, TransferOutcome::NotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transferCustomer(conn(), QLatin1String(c.code), QStringLiteral("T"), c.includeUnsettled), c.outcome)
            << c.code;
        if (c.outcome != TransferOutcome::NotFound)
            EXPECT_EQ(staffOf(c.code), c.outcome == TransferOutcome::Moved ? QStringLiteral("T") : QStringLiteral("S"))
                << c.code;
    }
}

TEST_P(CustomerTransferTest, AListMovesTogetherOrNotAtAll)
{
    // Unsettled customers are included in the first call, so none is skipped and only the
    // exception can explain four unchanged rows.
    const QStringList all = {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4")};
    // A failure in the middle: nobody has moved.
    EXPECT_THROW(transferCustomers(conn(), all, QStringLiteral("T"), true,
                                   [](int done, int) {
                                       if (done == 2)
                                           throw std::runtime_error("injected");
                                   }),
                 std::runtime_error);
    for (const char* code : {"C1", "C2", "C3", "C4"})
        EXPECT_EQ(staffOf(code), QStringLiteral("S")) << code;
    // Without the failure every customer without a debt moves.
    QList<int> seen;
    // The result counts the moved customers (C1 and C3), the callback those handled: it runs to 4
    // although C2 and C4 stay.
    EXPECT_EQ(transferCustomers(conn(), all, QStringLiteral("T"), false, [&seen](int done, int) { seen << done; }), 2);
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ((QStringList{staffOf("C1"), staffOf("C2"), staffOf("C3"), staffOf("C4")}),
              (QStringList{"T", "S", "T", "S"}));
}

TEST_P(CustomerTransferTest, CustomersOfAListStatement)
{
    // In SQL NULL <> 0 is not true, so C3 drops out along with C1.
    const ListStatement list = viewList(conn().dialect(), customerView(), {},
                                        {{QStringLiteral("v.cusShangQian <> ?"), {0}}});
    EXPECT_EQ(customersOf(conn(), list), (QStringList{"C2", "C4"}));
}

KX_INSTANTIATE_BOTH_KINDS(CustomerTransferTest);

} // namespace
