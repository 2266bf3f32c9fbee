// "浏览产品" on both kinds: the product list and its idle products, the
// panes that follow the current product, the period buttons with the
// statistics range and the profit overview, the refresh and the export right.

#include "BrowseFixture.h"

#include "browse/ProductBrowse.h"
#include "ui/Modal.h"

namespace kx::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class ProductBrowseTest : public BrowseWindowTest<browse::TProductBrowse> {
protected:
    std::vector<const char*> timers() const override { return {"productTimer"}; }

    void SetUp() override
    {
        BrowseWindowTest::SetUp();
        // P3 was neither bought nor sold at the last refresh.
        exec("INSERT INTO ProductFile (proID, proName, proInNumber, proOutNumber) VALUES "
             "('P2', '碗', 1, 2), ('P1', '杯', 5, 3), ('P3', '盘', 0, 0)");
        exec("INSERT INTO SupplierFile (supID, supName) VALUES ('S1', '甲'), ('S2', '乙')");
        exec("INSERT INTO PurchaseOrder (purID, pur_supID, purDate) VALUES ('B1', 'S1', ?), ('B2', 'S2', ?)",
             {today(), longAgo()});
        exec("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice) VALUES "
             "('B1', 'P1', 5, 2), ('B2', 'P2', 1, 3), ('B1', 'P2', 2, 1)");
        // O1 counts in the statistics, O2 is excluded, O3's flag is empty.
        exec("INSERT INTO SalesOrder (salID, salDate, salYn, salLogisticsCost, salOtherCharges) VALUES "
             "('O1', ?, ?, 3, 1), ('O2', ?, 0, 3, 1), ('O3', ?, NULL, NULL, NULL)",
             {today(), conn().dialect().trueValue(), today(), longAgo()});
        exec("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice, sodCosts, "
             "sodCostsApportionmentYSK, sodCostsApportionmentWL, sodCostsApportionmentQT) VALUES "
             "('O1', 'P1', 2, 10, 4, 15, 3, 1), ('O2', 'P1', 1, 9, 5, 9, 2, 0), ('O2', 'P2', 1, 6, 2, 6, 1, 1), "
             "('O3', 'P2', 1, 4, 1, NULL, NULL, NULL)");
        exec("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('O1', 20), ('O2', 15)");
    }

    QString caption() { return child<QGroupBox>(*window_, "profitBox")->title(); }
    // The twelve boxes: receivable, received, cost, logistics, other,
    // outstanding, actual gross, profit, rate, theoretical gross, profit, rate.
    QStringList boxes()
    {
        QStringList out;
        for (const char* box : {"receivableBox", "receivedBox", "costBox", "logisticsBox", "otherBox", "outstandingBox",
                                "actualGrossBox", "actualProfitBox", "actualRateBox", "theoreticalGrossBox",
                                "theoreticalProfitBox", "theoreticalRateBox"})
            out << text(box);
        return out;
    }
};

// Every sales line, payment and order: receivable 39, received 35, cost 16,
// logistics 6, other 2.
const QStringList AllData{"      39", "      35", "      16", "       6", "       2", "       4",
                          "      19", "      11", "   31.43%", "      23", "      15", "   38.46%"};

TEST_P(ProductBrowseTest, OpensOnTheActiveProductsAndTheTotalsOfAllData)
{
    open();
    EXPECT_EQ(listed("productGrid", "proID"), (QStringList{"P1", "P2"}));
    EXPECT_EQ(footerOf("productGrid", "proID"), QStringLiteral("2"));
    EXPECT_EQ(footerOf("productGrid", "proInNumber"), QStringLiteral("6"));
    EXPECT_EQ(caption(), u("利润概况···时段:所有时段···产品:所有产品"));
    EXPECT_EQ(boxes(), AllData);
    EXPECT_FALSE(child<QWidget>(*window_, "notePanel")->isVisible());
    check("noteCheck", true);
    EXPECT_TRUE(child<QWidget>(*window_, "notePanel")->isVisible());
    EXPECT_EQ(child<QLabel>(*window_, "noteLabel")->text().count(QStringLiteral("\n\n")), 4);

    // The idle product shows only with the box ticked.
    check("includeIdleCheck", true);
    EXPECT_EQ(listed("productGrid", "proID"), (QStringList{"P1", "P2", "P3"}));
    check("includeIdleCheck", false);
    EXPECT_EQ(listed("productGrid", "proID"), (QStringList{"P1", "P2"}));
}

TEST_P(ProductBrowseTest, PanesFollowTheCurrentProduct)
{
    open();
    EXPECT_EQ(listed("purchaseGrid", "pod_purID"), QStringList{"B1"});
    EXPECT_EQ(listed("salesGrid", "sod_salID"), (QStringList{"O1", "O2"}));
    select("productGrid", "proID", QStringLiteral("P2"));
    EXPECT_EQ(listed("purchaseGrid", "pod_purID"), (QStringList{"B2", "B1"}));
    EXPECT_EQ(listed("salesGrid", "sod_salID"), (QStringList{"O2", "O3"}));
    EXPECT_EQ(footerOf("salesGrid", "jine"), QStringLiteral("10.00"));
}

TEST_P(ProductBrowseTest, PurchasePeriodButtons)
{
    open();
    select("productGrid", "proID", QStringLiteral("P2"));
    const struct {
        bool restricted;
        const char* button;
        QStringList expected;
    } cases[] = {
        {false, "purchaseAll", {"B1", "B2", "B1"}},
        {false, "purchaseMonth", {"B1", "B1"}},
        {true, "purchaseAll", {"B2", "B1"}},
        {true, "purchaseToday", {"B1"}},
    };
    for (const auto& c : cases) {
        check("purchaseRestricted", c.restricted);
        click(c.button);
        EXPECT_EQ(listed("purchaseGrid", "pod_purID"), c.expected) << c.button << c.restricted;
    }
}

// "已剔除" and "本月" for all products: this month's lines of excluded orders.
TEST_P(ProductBrowseTest, ExcludedThisMonthForAllProducts)
{
    open();
    check("rangeExcluded", true);
    check("salesRestricted", false);
    click("salesMonth");
    EXPECT_EQ(caption(), u("利润概况···时段:本月···产品:所有产品···范围:已剔除"));
    EXPECT_EQ(listed("salesGrid", "sod_salID"), (QStringList{"O2", "O2"}));
    EXPECT_EQ(boxes(), (QStringList{"      15", "      15", "       7", "       3", "       1", "       0", "       8",
                                    "       4", "   26.67%", "       8", "       4", "   26.67%"}));
}

// A product with no sales in the range and period: zeros and "0%".
TEST_P(ProductBrowseTest, AnEmptyPeriodShowsZeros)
{
    open();
    select("productGrid", "proID", QStringLiteral("P2"));
    check("rangeIncluded", true);
    check("salesRestricted", true);
    click("salesToday");
    EXPECT_EQ(caption(), u("利润概况···时段:本日···产品:碗···范围:已纳入"));
    EXPECT_EQ(grid("salesGrid").rowCount(), 0);
    const QString zero = QStringLiteral("       0");
    EXPECT_EQ(boxes(), (QStringList{zero, zero, zero, zero, zero, zero, zero, zero, "0%", zero, zero, "0%"}));

    // "所有" over every range of the one product; the empty flag counts too.
    check("rangeAll", true);
    click("salesAll");
    EXPECT_EQ(caption(), u("利润概况···时段:所有时段···产品:碗···范围:所有"));
    EXPECT_EQ(listed("salesGrid", "sod_salID"), (QStringList{"O2", "O3"}));
    EXPECT_EQ(text("receivableBox"), QStringLiteral("      10"));
}

// A range option alone lists all lines of that range; the overview stays.
TEST_P(ProductBrowseTest, ARangeOptionListsItsLinesAndKeepsTheOverview)
{
    open();
    const struct {
        const char* option;
        QStringList expected;
    } cases[] = {
        {"rangeExcluded", {"O2", "O2", "O3"}},
        {"rangeIncluded", {"O1"}},
        {"rangeAll", {"O1", "O2", "O2", "O3"}},
    };
    for (const auto& c : cases) {
        check(c.option, true);
        EXPECT_EQ(listed("salesGrid", "sod_salID"), c.expected) << c.option;
        EXPECT_EQ(boxes(), AllData) << c.option;
    }
}

// "刷新数据" reloads the list with the new figures and returns to the product.
TEST_P(ProductBrowseTest, RefreshReturnsToTheSameProduct)
{
    open();
    select("productGrid", "proID", QStringLiteral("P2"));
    exec("UPDATE ProductFile SET proOutNumber = 7 WHERE proID = 'P2'");
    // The data refresh window opens and is closed without a run.
    bool refreshOpened = false;
    {
        ui::ScopedModalHandler closed([&refreshOpened](QWidget& window) {
            refreshOpened = window.windowTitle().startsWith(QStringLiteral("刷新数据"));
            return static_cast<int>(QDialog::Rejected);
        });
        click("refreshButton");
    }
    EXPECT_TRUE(refreshOpened);
    widgets::DataGrid& products = grid("productGrid");
    products.waitUntilLoaded();
    ASSERT_GE(products.currentRow(), 0);
    EXPECT_EQ(db::value::toText(products.value(products.currentRow(), QStringLiteral("proID"))), QStringLiteral("P2"));
    EXPECT_EQ(products.displayText(products.currentRow(), columnIndex(products, QStringLiteral("proOutNumber"))),
              QStringLiteral("7"));
}

TEST_P(ProductBrowseTest, ExportNeedsItsRight)
{
    expectExportRights({{"admin", "", true}, {"clerk", ",D2A,", true}, {"clerk", ",D3A,D1A,", false}});
}

KX_INSTANTIATE_BOTH_KINDS(ProductBrowseTest);

} // namespace
} // namespace kx::test
