// "浏览供方" on both kinds: supplier → purchase orders → goods and
// payments, the period buttons with "受左列约束", the product searches of
// the goods page and the export right.

#include "BrowseFixture.h"

#include "browse/SupplierBrowse.h"
#include "masterdata/ProfileForm.h"
#include "widgets/PickerBox.h"

namespace kx::test {
namespace {

// Drives the supplier window over two suppliers: S1 has the orders B1 (today) and B3 (long ago),
// S2 has only B2 (long ago). The current supplier fills the orders, and the current order fills
// goods and payments; period buttons and product searches then replace these lists, within the
// current supplier's scope when the matching box is ticked. Goods lines are identified by their
// order number, so an order shows up once for each matching line.
class SupplierBrowseTest : public BrowseWindowTest<browse::TSupplierBrowse> {
protected:
    // The supplier timer comes first because the orders depend on the current supplier.
    std::vector<const char*> timers() const override { return {"supplierTimer", "purchaseTimer"}; }

    void SetUp() override
    {
        BrowseWindowTest::SetUp();
        exec("INSERT INTO ProductFile (proID, proName) VALUES ('P1', '杯'), ('P2', '碗')");
        exec("INSERT INTO SupplierFile (supID, supName) VALUES ('S1', '甲'), ('S2', '乙')");
        exec("INSERT INTO PurchaseOrder (purID, pur_supID, purDate) VALUES ('B1', 'S1', ?), ('B2', 'S2', ?), "
             "('B3', 'S1', ?)",
             {today(), longAgo(), longAgo()});
        // B1 has a line without a product, B3 one whose product is gone.
        exec("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice) VALUES "
             "('B1', 'P1', 5, 2), ('B1', NULL, 1, 1), ('B2', 'P2', 1, 3), ('B3', 'P1', 2, 2), ('B3', 'P9', 1, 1)");
        // Each order has one payment dated like the order itself, so a period picks the same
        // orders in both grids.
        exec("INSERT INTO PurchaseOrderPayments (pop_purID, popDate, popMoney) VALUES ('B1', ?, 10), ('B2', ?, 3), "
             "('B3', ?, 4)",
             {today(), longAgo(), longAgo()});
    }

    QStringList goods() { return listed("goodsGrid", "pod_purID"); }
    QComboBox* nameBox() { return child<QComboBox>(*window_, "productNameBox"); }
    void typeName(const QString& text)
    {
        // The text is set as if typed, and settle() must follow before goods() reads the grid.
        nameBox()->setEditText(text);
        settle();
    }
};

TEST_P(SupplierBrowseTest, ListsFollowTheirDrivers)
{
    open();
    EXPECT_EQ(listed("supplierGrid", "supID"), (QStringList{"S1", "S2"}));
    // The first supplier's orders, the first order's goods and payments.
    EXPECT_EQ(listed("purchaseGrid", "purID"), (QStringList{"B1", "B3"}));
    // B1 appears twice because its line without a product is listed as well.
    EXPECT_EQ(goods(), (QStringList{"B1", "B1"}));
    EXPECT_EQ(listed("paymentGrid", "pop_purID"), QStringList{"B1"});

    select("supplierGrid", "supID", QStringLiteral("S2"));
    EXPECT_EQ(listed("purchaseGrid", "purID"), QStringList{"B2"});
    EXPECT_EQ(goods(), QStringList{"B2"});
    EXPECT_EQ(listed("paymentGrid", "popMoney").size(), 1);

    select("supplierGrid", "supID", QStringLiteral("S1"));
    select("purchaseGrid", "purID", QStringLiteral("B3"));
    EXPECT_EQ(listed("goodsGrid", "pod_proID"), (QStringList{"P1", "P9"}));
    // The line of the missing product P9 still counts: 2 × 2 + 1 × 1 = 5.00.
    EXPECT_EQ(footerOf("goodsGrid", "jine"), QStringLiteral("5.00"));
    EXPECT_EQ(listed("paymentGrid", "pop_purID"), QStringList{"B3"});
}

TEST_P(SupplierBrowseTest, PeriodButtons)
{
    open();
    select("supplierGrid", "supID", QStringLiteral("S1"));
    // S1 stays the current supplier throughout, so a ticked box removes B2 and leaves both orders
    // of S1, not just the current one.
    const struct {
        const char* restricted;
        bool on;
        const char* button;
        const char* grid;
        const char* field;
        QStringList expected;
    } cases[] = {
        {"purchaseRestricted", false, "purchaseAll", "purchaseGrid", "purID", {"B1", "B2", "B3"}},
        {"purchaseRestricted", false, "purchaseYear", "purchaseGrid", "purID", {"B1"}},
        {"purchaseRestricted", true, "purchaseAll", "purchaseGrid", "purID", {"B1", "B3"}},
        {"paymentRestricted", false, "paymentAll", "paymentGrid", "pop_purID", {"B1", "B2", "B3"}},
        {"paymentRestricted", false, "paymentToday", "paymentGrid", "pop_purID", {"B1"}},
        {"paymentRestricted", true, "paymentAll", "paymentGrid", "pop_purID", {"B1", "B3"}},
    };
    for (const auto& c : cases) {
        // The box is set before the click, since the button's query depends on it, and every row
        // sets it anew because its state carries over.
        check(c.restricted, c.on);
        clickIn(*window_, c.button);
        EXPECT_EQ(listed(c.grid, c.field), c.expected) << c.button << c.on;
    }
}

TEST_P(SupplierBrowseTest, ProductNameSearch)
{
    open();
    EXPECT_EQ(nameBox()->count(), 2);
    EXPECT_EQ(nameBox()->itemText(0), QStringLiteral("杯"));
    // The name comes from the product's own record, so B3's P9 line has none, just like B1's line
    // with a NULL code. With the box ticked 碗 finds nothing, as its one line belongs to S2.
    const struct {
        bool restricted;
        const char* text;
        QStringList expected;
    } cases[] = {
        {false, "杯", {"B1", "B3"}},
        {false, "碗", {"B2"}},
        // An empty text lists the lines without a product name.
        {false, "", {"B1", "B3"}},
        {true, "杯", {"B1", "B3"}},
        {true, "碗", {}},
    };
    for (const auto& c : cases) {
        check("goodsRestricted", c.restricted);
        typeName(QString::fromUtf8(c.text));
        EXPECT_EQ(goods(), c.expected) << c.text << c.restricted;
    }
    // A double-click empties the box and lists every line within the scope.
    check("goodsRestricted", false);
    // A search that leaves two lines comes first, so the five lines afterwards show that the
    // double-click really widened the list.
    typeName(QStringLiteral("杯"));
    window_->ProductNameDblClick();
    EXPECT_EQ(nameBox()->currentText(), QString());
    EXPECT_EQ(goods(), (QStringList{"B1", "B1", "B2", "B3", "B3"}));
}

// The product picker: a chosen product lists its lines, "返回空值" the
// lines without a product code, within the supplier when restricted.
TEST_P(SupplierBrowseTest, ProductCodeSearch)
{
    open();
    // Here the code on the line itself decides: P9 is a code even without a product record, so
    // 返回空值 lists B1 alone, whereas the search for lines without a name also finds B3.
    const struct {
        const char* button; // RzButton2 = OK on the row of `code`, RzButton3 = 返回空值
        const char* code;
        bool restricted;
        QStringList expected;
    } cases[] = {
        {"RzButton2", "P2", false, {"B2"}},
        {"RzButton2", "P1", false, {"B1", "B3"}},
        {"RzButton2", "P2", true, {}},
        {"RzButton3", "", false, {"B1"}},
    };
    for (const auto& c : cases) {
        check("goodsRestricted", c.restricted);
        // The handler has to be in place before the click below, because the picker opens and
        // closes within that click. It is created afresh for each row and captures that row's code
        // and button.
        ui::ScopedModalHandler handler([&](QWidget& window) {
            auto& picker = dynamic_cast<masterdata::TProfileForm&>(window);
            auto* pickerGrid = child<widgets::DataGrid>(picker, "cxGrid1");
            // indexOf() gives -1 when the code is not in the grid; the picker's row is then left
            // as it is.
            const int row = static_cast<int>(gridColumn(*pickerGrid, QStringLiteral("proID")).indexOf(c.code));
            if (row >= 0)
                pickerGrid->setCurrentRow(row);
            child<QPushButton>(picker, c.button)->click();
            return picker.result();
        });
        child<widgets::PickerBox>(*window_, "productCodeBox")->button()->click();
        EXPECT_EQ(goods(), c.expected) << c.button << c.code << c.restricted;
    }
}

TEST_P(SupplierBrowseTest, ExportNeedsItsRight)
{
    // For the clerk D3A decides: with it the export is allowed, with D2A alone it is not.
    expectExportRights({{"admin", "", true}, {"clerk", ",D3A,", true}, {"clerk", ",D2A,", false}});
}

KX_INSTANTIATE_BOTH_KINDS(SupplierBrowseTest);

} // namespace
} // namespace kx::test
