// The staff browse window on both kinds: the tree drives the customers,
// the customers the orders; the order pane's pair and "所有"; the customer
// transfer's refusals, its notice and question, and its two list options.

#include "browse/StaffBrowse.h"

#include "masterdata/MasterDataFixture.h"
#include "widgets/PickerBox.h"
#include "widgets/TreeGrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace kx::test {
namespace {

// Drives the real staff window over a small hierarchy: 1 and 10 stand under 00000000, and 5 under
// 1. Choosing a staff member fills the customer list, whose current row in turn fills the order
// list; settle() fires the timers between these steps, so the tests needn't wait. The transfer
// tests set a target, script the dialog answers, click the button and then compare the dialog
// texts and the stored cus_staID.
class StaffBrowseTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // Each chain lists the codes from the top down to the member itself, with a comma on both
        // sides of every code, so a search for ,1, finds 1 and 5 but not 10.
        conn().execute(QStringLiteral("UPDATE StaffFile SET AllLeaderVsSelfCode = ',TOP,00000000,' WHERE staID = '00000000'"));
        addStaff(QStringLiteral("1"), QStringLiteral("一"), QStringLiteral("00000000"), QStringLiteral(",TOP,00000000,1,"));
        addStaff(QStringLiteral("5"), QStringLiteral("五"), QStringLiteral("1"), QStringLiteral(",TOP,00000000,1,5,"));
        addStaff(QStringLiteral("10"), QStringLiteral("十"), QStringLiteral("00000000"), QStringLiteral(",TOP,00000000,10,"));
        const char* customers[][3] = {{"C1", "1", "0"}, {"C1B", "1", "0.01"}, {"C5", "5", "0"}, {"C10", "10", "0"}};
        for (const auto& [code, staff, owed] : customers)
            conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName, cus_staID, cusShangQian) VALUES (?, ?, ?, ?)"),
                           {QLatin1String(code), QLatin1String(code) + QStringLiteral("名"), QLatin1String(staff),
                            QLatin1String(owed)});
        // C1B gets no order, so it never adds a row to the order list.
        for (const char* order : {"C1", "C5", "C10"})
            conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES (?, ?)"),
                           {QStringLiteral("O-") + QLatin1String(order), QLatin1String(order)});
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture is torn down, so it can't outlive what
        // it was opened on.
        window_.reset();
        MasterDataTest::TearDown();
    }
    browse::TStaffBrowse& open()
    {
        window_ = std::make_unique<browse::TStaffBrowse>();
        window_->show();
        settle();
        return *window_;
    }
    void settle()
    {
        // The order follows the dependency: the tree's choice decides the customers, and the
        // current customer decides the orders.
        for (const char* timer : {"treeTimer", "customerTimer", "orderTimer"})
            fireTimer(*window_, timer);
    }
    void chooseStaff(const QString& code)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which would go on with
        // the old selection.
        ASSERT_TRUE(child<widgets::TreeGrid>(*window_, "staffTree")->setCurrentKey(code));
        settle();
    }
    QStringList listed(const char* grid, const char* column)
    {
        return gridColumn(*child<widgets::DataGrid>(*window_, grid), QLatin1String(column));
    }
    QString staffOf(const char* customer)
    {
        return db::value::toText(conn().scalar(QStringLiteral("SELECT cus_staID FROM CustomerFile WHERE cusID = ?"),
                                               {QLatin1String(customer)}));
    }
    void target(const QString& code)
    {
        child<widgets::PickerBox>(*window_, "targetBox")->setCode(code);
        child<widgets::PickerBox>(*window_, "targetBox")->setText(code + QStringLiteral("名"));
    }
    std::unique_ptr<browse::TStaffBrowse> window_;
};

TEST_P(StaffBrowseTest, TreeDrivesCustomersAndOrders)
{
    open();
    EXPECT_EQ(child<widgets::TreeGrid>(*window_, "staffTree")->currentKey().value_or(QString()), QStringLiteral("00000000"));
    // The customer list takes in the staff below 1, hence C5; the order list shows only the orders
    // of the first customer, C1.
    chooseStaff(QStringLiteral("1"));
    // The element 1 of the chain, not 10.
    EXPECT_EQ(listed("customerGrid", "cusID"), (QStringList{"C1", "C1B", "C5"}));
    EXPECT_EQ(listed("orderGrid", "salID"), QStringList{"O-C1"});
    // Reloading with only the direct customers drops C5 and must leave the tree on 1.
    child<QCheckBox>(*window_, "customerDirect")->setChecked(true);
    settle();
    EXPECT_EQ(listed("customerGrid", "cusID"), (QStringList{"C1", "C1B"}));
    EXPECT_EQ(child<widgets::TreeGrid>(*window_, "staffTree")->currentKey().value_or(QString()), QStringLiteral("1"));

    // "仅限直属客户" pulls "受左列约束" along; "所有" then lists the own customers' orders.
    child<QCheckBox>(*window_, "orderDirect")->setChecked(true);
    // The two boxes are tied in both directions: ticking orderDirect ticks orderRestricted, and
    // clearing orderRestricted further down clears orderDirect, which frees the list for all three
    // orders.
    EXPECT_TRUE(child<QCheckBox>(*window_, "orderRestricted")->isChecked());
    clickIn(*window_, "orderAll");
    EXPECT_EQ(listed("orderGrid", "salID"), QStringList{"O-C1"});
    child<QCheckBox>(*window_, "orderRestricted")->setChecked(false);
    EXPECT_FALSE(child<QCheckBox>(*window_, "orderDirect")->isChecked());
    clickIn(*window_, "orderAll");
    EXPECT_EQ(listed("orderGrid", "salID"), (QStringList{"O-C1", "O-C5", "O-C10"}));
}

TEST_P(StaffBrowseTest, TransferRefusalsAndOneCustomer)
{
    open();
    chooseStaff(QStringLiteral("1"));
    // No target has been set yet, so the click ends with this one message.
    clickIn(*window_, "transferButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("请选择目的地\"转移到\"!")});
    // To the staff member it already has: refused before any question.
    target(QStringLiteral("1"));
    dialogs_->clear();
    clickIn(*window_, "transferButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("目的地与源一致,无须转移!")});

    // C1B owes 0.01: it stays and is named.
    target(QStringLiteral("10"));
    // Rows count from 0 in the order C1, C1B, C5, so row 1 is C1B.
    child<widgets::DataGrid>(*window_, "customerGrid")->setCurrentRow(1);
    dialogs_->clear();
    // The yes is set up before the click because the question comes up while the click is still
    // being handled.
    dialogs_->answer(true);
    clickIn(*window_, "transferButton");
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("转移客户前,请先至少进行一次全面的数据刷新!!!"),
                                              QStringLiteral("确实需要转移?"),
                                              QStringLiteral("客户\"C1B名\"存在未清算业务,没有完成转移!")}));
    EXPECT_EQ(staffOf("C1B"), QStringLiteral("1"));
    // A refused transfer must leave the button usable for the next try.
    EXPECT_TRUE(child<QPushButton>(*window_, "transferButton")->isEnabled());
}

TEST_P(StaffBrowseTest, TransferringALists)
{
    open();
    chooseStaff(QStringLiteral("1"));
    target(QStringLiteral("10"));
    // The current member's direct customers: C1 moves, C1B owes and stays, C5 is 5's.
    child<QRadioButton>(*window_, "transferDirect")->setChecked(true);
    // includeUnsettled is not ticked here, so the 0.01 of C1B is enough to keep it with 1.
    dialogs_->answer(true);
    clickIn(*window_, "transferButton");
    EXPECT_EQ(dialogs_->texts().last(), QStringLiteral("本次选定的操作已完成!"));
    EXPECT_EQ((QStringList{staffOf("C1"), staffOf("C1B"), staffOf("C5")}), (QStringList{"10", "1", "5"}));

    // Every customer the list shows, unsettled ones included.
    chooseStaff(QStringLiteral("1"));
    // The target is still 10 from above. C1 already left in the first transfer, so the list of 1
    // now holds C1B and C5; the latter moves too, although it belongs to 5.
    child<QRadioButton>(*window_, "transferList")->setChecked(true);
    child<QCheckBox>(*window_, "includeUnsettled")->setChecked(true);
    dialogs_->clear();
    dialogs_->answer(true);
    clickIn(*window_, "transferButton");
    EXPECT_EQ((QStringList{staffOf("C1B"), staffOf("C5")}), (QStringList{"10", "10"}));
}

KX_INSTANTIATE_BOTH_KINDS(StaffBrowseTest);

} // namespace
} // namespace kx::test
