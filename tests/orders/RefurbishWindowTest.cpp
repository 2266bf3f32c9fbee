// The data refresh window driven through its controls on both kinds: its
// states, the refusals before anything runs, a full run on its second
// connection and the level message.

#include "masterdata/MasterDataFixture.h"
#include "orders/RefurbishForm1.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace kx::test {
namespace {

using orders::TRefurbishForm1;

class RefurbishWindowTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // A member under the reserved record with a customer, one sale of a
        // product paid in full and a purchase of it.
        addStaff(QStringLiteral("S1"), QStringLiteral("李四"), QStringLiteral("00000000"));
        for (const char* sql :
             {"INSERT INTO CustomerFile (cusID, cusName, cus_staID) VALUES ('C1', '张三', 'S1')",
              "INSERT INTO ProductFile (proID, proName) VALUES ('P1', '茶杯')",
              "INSERT INTO SalesOrder (salID, sal_cusID) VALUES ('O1', 'C1')",
              "INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice, sodCosts) "
              "VALUES ('O1', 'P1', 3, 10, 6)",
              "INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('O1', 30)",
              "INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('B1', 'X')",
              "INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice) "
              "VALUES ('B1', 'P1', 10, 5)"})
            conn().execute(QLatin1String(sql));
        window_ = std::make_unique<TRefurbishForm1>();
        window_->show();
    }

    void TearDown() override
    {
        window_.reset();
        MasterDataTest::TearDown();
    }

    QCheckBox* box(const char* name) { return child<QCheckBox>(*window_, name); }
    QWidget* widget(const char* name) { return child<QWidget>(*window_, name); }
    bool enabled(const char* button) { return child<QPushButton>(*window_, button)->isEnabled(); }
    // Presses "确定" and waits for the work on the second connection.
    void run()
    {
        clickIn(*window_, "Button1");
        QTRY_VERIFY_WITH_TIMEOUT(!window_->running(), 30000);
    }
    QVariant customerValue(const char* column)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM CustomerFile WHERE cusID = 'C1'").arg(QLatin1String(column)));
    }

    std::unique_ptr<TRefurbishForm1> window_;
};

TEST_P(RefurbishWindowTest, ControlsFollowTheCheckBoxes)
{
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("刷新数据"));
    for (const char* hidden : {"ProgressBar1", "Label2", "Edit1", "Label3", "Label4", "Label5"})
        EXPECT_FALSE(widget(hidden)->isVisible()) << hidden;
    EXPECT_EQ(child<QLineEdit>(*window_, "Edit1")->text(), QStringLiteral("10"));

    box("CheckBox1")->setChecked(true);
    EXPECT_TRUE(widget("Label2")->isVisible());
    EXPECT_TRUE(widget("Edit1")->isVisible());
    box("CheckBox1")->setChecked(false);
    EXPECT_FALSE(widget("Edit1")->isVisible());

    // "全选或否" ticks and unticks the three.
    for (bool all : {true, false}) {
        box("CheckBox4")->setChecked(all);
        for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"})
            EXPECT_EQ(box(name)->isChecked(), all) << name;
    }

    // The level box takes digits only.
    auto* levels = child<QLineEdit>(*window_, "Edit1");
    levels->clear();
    QTest::keyClicks(levels, QStringLiteral("1a-2 3"));
    EXPECT_EQ(levels->text(), QStringLiteral("123"));
    QTest::keyClick(levels, Qt::Key_Backspace);
    EXPECT_EQ(levels->text(), QStringLiteral("12"));
}

// Nothing ticked, or a level box that holds no number: a message, nothing
// runs and the window stays ready.
TEST_P(RefurbishWindowTest, RefusalsBeforeAnythingRuns)
{
    struct Case {
        const char* name;
        bool staff;
        const char* levels;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"nothing ticked", false, "10", "提示框", "请选择!"},
        {"no level count", true, "", "错误!", "请输入有效的数字!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box("CheckBox1")->setChecked(c.staff);
        child<QLineEdit>(*window_, "Edit1")->setText(QLatin1String(c.levels));
        dialogs_->clear();
        clickIn(*window_, "Button1");
        ASSERT_EQ(dialogs_->texts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_EQ(dialogs_->last().caption, QString::fromUtf8(c.caption));
        EXPECT_FALSE(window_->running());
        EXPECT_TRUE(enabled("Button1"));
        EXPECT_TRUE(enabled("Button2"));
        EXPECT_TRUE(customerValue("AllLeaderCode").isNull());
    }
}

TEST_P(RefurbishWindowTest, RunsOnceAndMarksWhatWasDone)
{
    box("CheckBox4")->setChecked(true);
    clickIn(*window_, "Button1");
    // While the work runs both buttons wait.
    if (window_->running()) {
        EXPECT_FALSE(enabled("Button1"));
        EXPECT_FALSE(enabled("Button2"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window_->running(), 30000);

    ASSERT_EQ(dialogs_->texts(), QStringList{QStringLiteral("处理完毕!")});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
    for (const char* mark : {"Label3", "Label4", "Label5"})
        EXPECT_TRUE(widget(mark)->isVisible()) << mark;
    EXPECT_FALSE(widget("ProgressBar1")->isVisible());
    EXPECT_FALSE(enabled("Button1"));
    EXPECT_TRUE(enabled("Button2"));

    EXPECT_EQ(customerValue("AllLeaderVsSelfCode").toString(), QStringLiteral(",00000000,S1,"));
    EXPECT_EQ(customerValue("cus_staName").toString(), QStringLiteral("李四"));
    EXPECT_EQ(db::value::toCurrency(customerValue("cusYiShou")), Currency::fromInt(30));
    const db::ResultSet product = conn().query(
        QStringLiteral("SELECT proCunNumber, proGrossProfit FROM ProductFile WHERE proID = 'P1'"));
    EXPECT_EQ(db::value::toCurrency(product.valueAt(0, 0)), Currency::fromInt(7));
    EXPECT_EQ(db::value::toCurrency(product.valueAt(0, 1)), Currency::fromInt(12));

    clickIn(*window_, "Button2");
    EXPECT_FALSE(window_->isVisible());
}

// A loop in the leader codes: the level message, no mark, every chain null
// and the later parts not run.
TEST_P(RefurbishWindowTest, ALeaderLoopEndsWithTheLevelMessage)
{
    addStaff(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("B"));
    addStaff(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("A"));
    conn().execute(QStringLiteral("UPDATE CustomerFile SET AllLeaderCode = ',old,'"));
    box("CheckBox4")->setChecked(true);
    run();

    ASSERT_EQ(dialogs_->texts(),
              QStringList{QStringLiteral("所输入的层级过少或员工档案录入时存在级别循环,本操作终止,请检查级别设置!")});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("错误！"));
    for (const char* mark : {"Label3", "Label4", "Label5"})
        EXPECT_FALSE(widget(mark)->isVisible()) << mark;
    EXPECT_FALSE(enabled("Button1"));
    EXPECT_TRUE(enabled("Button2"));
    EXPECT_TRUE(customerValue("AllLeaderCode").isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE AllLeaderVsSelfCode IS NOT NULL")), 0);
    EXPECT_EQ(db::value::toCurrency(customerValue("cusYiShou")), Currency());
}

// Another refresh holds the database: the window says so, has changed
// nothing and may be started again.
TEST_P(RefurbishWindowTest, AnotherRunningRefreshIsReported)
{
    // A short lock wait on the embedded kind; the window works on a second
    // connection made like the program's.
    window_.reset();
    db::ConnectionParams params = database().params();
    params.busyTimeoutMs = 300;
    db::mainConnection().adopt(db::openConnection(params));
    window_ = std::make_unique<TRefurbishForm1>();
    window_->show();
    box("CheckBox2")->setChecked(true);

    std::unique_ptr<db::Connection> other = db::openConnection(database().params());
    int calls = 0;
    bool over = false;
    orders::runDataRefresh(*other, {.purchases = true}, [&](int) {
        // The first report comes before the part's transaction.
        if (++calls == 2) {
            clickIn(*window_, "Button1");
            over = QTest::qWaitFor([&] { return !window_->running(); }, 30000);
        }
        return true;
    });
    ASSERT_TRUE(over);
    ASSERT_EQ(dialogs_->texts(), QStringList{QStringLiteral("另一个数据刷新正在进行,请稍后再试!")});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
    EXPECT_FALSE(widget("Label4")->isVisible());
    EXPECT_TRUE(enabled("Button1"));
    EXPECT_TRUE(enabled("Button2"));
    EXPECT_EQ(db::value::toCurrency(customerValue("cusYiShou")), Currency());
}

KX_INSTANTIATE_BOTH_KINDS(RefurbishWindowTest);

} // namespace
} // namespace kx::test
