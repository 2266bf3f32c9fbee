// The sales order window driven through its controls on both kinds: saving
// orders with their defaults, lines and payments, the stale-totals marker
// of "刷新收款", deleting, generating purchase orders, the three editing
// levels, the choosers and the rights.

#include "SalesOrderFixture.h"

#include "data/CommonRoutines.h"
#include "masterdata/ProfileForm.h"
#include "ui/Colours.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kx::test {
namespace {

using orders::Level;

const QString AskSave = QStringLiteral("确认保存数据吗?");
const QString AskDelete = QStringLiteral("确认删除记录吗?");

class SalesOrderWindowTest : public SalesOrderTest {
protected:
    void SetUp() override
    {
        SalesOrderTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("浙江"),
                    QStringLiteral("杭州"));
        addProduct(QStringLiteral("P1"), QStringLiteral("茶杯"), QStringLiteral("3.0000"));
        addProduct(QStringLiteral("P2"), QStringLiteral("茶壶"), QStringLiteral("2.5000"));
        for (const char* code : {"S1", "S2", "S3"})
            addSupplier(QLatin1String(code), QStringLiteral("供方") + QLatin1String(code));
    }

    // Waits until "刷新收款" has finished on its second connection.
    void refreshReceipts()
    {
        click("refreshReceiptsButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window_->refreshRunning(), 30000);
        settle();
    }
    QString refreshCaption() { return child<QPushButton>(*window_, "refreshReceiptsButton")->text(); }
};

// A new order: an empty code becomes the ID, a typed code stays; an empty
// date becomes the server's date; an empty "产品发往" the customer's
// province and city, and stays empty for a code that names no customer.
TEST_P(SalesOrderWindowTest, NewOrderTakesItsDefaults)
{
    struct Case {
        const char* code;
        const char* customerEntry;
        const char* sentTo; // typed into "产品发往"; null = left empty
        const char* expectedSentTo; // null = stays null
    };
    const Case cases[] = {
        {"", "C1,张三", nullptr, "浙江 杭州"},
        {"A-100", "C1,张三", nullptr, "浙江 杭州"},
        {"A-101", "C1,张三", "上海 浦东", "上海 浦东"},
        {"A-102", "NOBODY,无名", nullptr, nullptr},
    };
    open();
    const QString today = GetServerDateTime().section(QLatin1Char(' '), 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        saveNew("orderAdd", [&] {
            type("orderCodeBox", QString::fromUtf8(c.code));
            choose("customerChooser", QString::fromUtf8(c.customerEntry));
            if (c.sentTo)
                type("goodsSentToBox", QString::fromUtf8(c.sentTo));
        }, "orderSave");
        EXPECT_FALSE(window_->levels().editing());
        const qint64 id = db::value::toInt64(conn().scalar(QStringLiteral("SELECT MAX(ID) FROM SalesOrder")));
        const QString code = *c.code ? QString::fromUtf8(c.code) : QString::number(id);
        EXPECT_EQ(db::value::toInt64(orderValue(code, QStringLiteral("ID"))), id);
        EXPECT_EQ(db::value::toText(orderValue(code, QStringLiteral("salDate"))).left(10), today);
        const QVariant sentTo = orderValue(code, QStringLiteral("salGoodsSentTo"));
        if (c.expectedSentTo)
            EXPECT_EQ(db::value::toText(sentTo), QString::fromUtf8(c.expectedSentTo));
        else
            EXPECT_TRUE(db::value::isNull(sentTo)) << db::value::toText(sentTo).toStdString();
        // The list moved to the new order and the panel shows its code.
        EXPECT_EQ(text("orderCodeBox"), code);
    }
}

TEST_P(SalesOrderWindowTest, DuplicateCodeOnInsertIsRefusedAndModifyNeverTestsIt)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    open();
    click("orderAdd");
    type("orderCodeBox", QStringLiteral("A1"));
    choose("customerChooser", QStringLiteral("C1,张三"));
    dialogs_->answer(true);
    click("orderSave");
    EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, QStringLiteral("该订单代码已经存在,请重新输入代码!")}));
    EXPECT_TRUE(window_->levels().isEditing(Level::Order));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SalesOrder")), 1);
    dialogs_->answer(true);
    click("orderCancel");
    // Modifying keeps the code box shut and saves without the test.
    selectOrder(QStringLiteral("A1"));
    click("orderModify");
    EXPECT_FALSE(child<QLineEdit>(*window_, "orderCodeBox")->isEnabled());
    type("logisticsNumberBox", QStringLiteral("SF123"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("orderSave");
    EXPECT_EQ(dialogs_->texts(), QStringList{AskSave});
    EXPECT_EQ(db::value::toText(orderValue(QStringLiteral("A1"), QStringLiteral("salLogisticsNumber"))),
              QStringLiteral("SF123"));
    EXPECT_TRUE(child<QLineEdit>(*window_, "orderCodeBox")->isEnabledTo(child<QWidget>(*window_, "orderPanel")));
}

// Lines 2 × 10.00 and 1 × 5.00, payments 10.00 and 5.00, freight 5.00: the
// totals stay until "刷新收款", which then shows 25.00 / 15.00 / 10.00 and
// shares the freight 4.00 / 1.00; the next posted payment marks the totals
// stale again. An empty line cost takes the product's file cost.
TEST_P(SalesOrderWindowTest, LinesPaymentsAndTheReceiptsRefresh)
{
    open();
    newOrder(QStringLiteral("A1"), QStringLiteral("C1,张三"));
    click("orderModify");
    type("logisticsCostBox", QStringLiteral("5"));
    dialogs_->answer(true);
    click("orderSave");
    newLine(QStringLiteral("P1,茶杯"), QStringLiteral("S1,供方S1"), QStringLiteral("2"), QStringLiteral("10"));
    newLine(QStringLiteral("P2,茶壶"), {}, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("4"));
    newReceipt(QStringLiteral("10"));
    newReceipt(QStringLiteral("5"));
    EXPECT_EQ(refreshCaption(), QStringLiteral("刷新收款"));

    const db::ResultSet lines =
        conn().query(QStringLiteral("SELECT sod_salID, sod_proID, sod_supID, sodSalesNumber, sodCosts "
                                    "FROM SalesOrderDetails ORDER BY ID"));
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(db::value::toText(lines.valueAt(0, 0)), QStringLiteral("A1"));
    EXPECT_EQ(db::value::toText(lines.valueAt(0, 2)), QStringLiteral("S1"));
    EXPECT_EQ(db::value::toCurrency(lines.valueAt(0, 4)), Currency::fromInt(3)); // the file cost
    EXPECT_EQ(db::value::toCurrency(lines.valueAt(1, 4)), Currency::fromInt(4)); // typed
    EXPECT_EQ(gridColumn(grid("lineGrid"), QStringLiteral("proName")), (QStringList{QStringLiteral("茶杯"), QStringLiteral("茶壶")}));
    EXPECT_EQ(grid("lineGrid").footerText(QStringLiteral("jine")), QStringLiteral("25.00"));
    EXPECT_EQ(grid("receiptGrid").footerText(QStringLiteral("sopMoney")), QStringLiteral("15.00"));
    EXPECT_EQ(db::value::toCurrency(orderValue(QStringLiteral("A1"), QStringLiteral("salYingShou"))), Currency());

    refreshReceipts();
    EXPECT_EQ(refreshCaption(), QStringLiteral("刷新完毕"));
    EXPECT_EQ(child<QPushButton>(*window_, "refreshReceiptsButton")->palette().color(QPalette::ButtonText),
              QColor(Qt::red));
    const QStringList totals = {QStringLiteral("salYingShou"), QStringLiteral("salYiShou"), QStringLiteral("salShangQian")};
    const QList<Currency> expected = {Currency::fromInt(25), Currency::fromInt(15), Currency::fromInt(10)};
    for (int i = 0; i < totals.size(); ++i) {
        EXPECT_EQ(db::value::toCurrency(orderValue(QStringLiteral("A1"), totals[i])), expected[i]) << totals[i].toStdString();
        EXPECT_EQ(db::value::toCurrency(grid("orderGrid").value(0, totals[i])), expected[i]);
    }
    const db::ResultSet shares =
        conn().query(QStringLiteral("SELECT sodCostsApportionmentWL FROM SalesOrderDetails ORDER BY ID"));
    EXPECT_EQ(db::value::toCurrency(shares.valueAt(0, 0)), Currency::fromInt(4));
    EXPECT_EQ(db::value::toCurrency(shares.valueAt(1, 0)), Currency::fromInt(1));

    newReceipt(QStringLiteral("1"));
    EXPECT_EQ(refreshCaption(), QStringLiteral("刷新收款"));
    EXPECT_EQ(db::value::toCurrency(orderValue(QStringLiteral("A1"), QStringLiteral("salYiShou"))), Currency::fromInt(15));
}

// An order with lines or payments is refused before any question; one
// without is deleted after it.
TEST_P(SalesOrderWindowTest, DeletingAnOrderChecksItsLinesAndPaymentsFirst)
{
    struct Case {
        const char* code;
        bool line;
        bool payment;
        const char* refusal; // null = deleted
    };
    const Case cases[] = {
        {"L", true, false, " 该销售订单有\"销售明细\"业务存在,禁止删除! "},
        {"LP", true, true, " 该销售订单有\"销售明细\"业务存在,禁止删除! "},
        {"P", false, true, " 该销售订单有\"收款明细\"业务存在,禁止删除! "},
        {"E", false, false, nullptr},
    };
    for (const Case& c : cases) {
        const QString code = QLatin1String(c.code);
        addOrder(code, QStringLiteral("C1"));
        if (c.line)
            conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber) "
                                          "VALUES (?, 'P1', 1)"), {code});
        if (c.payment)
            conn().execute(QStringLiteral("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES (?, 1)"), {code});
    }
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        selectOrder(QLatin1String(c.code));
        dialogs_->clear();
        if (!c.refusal)
            dialogs_->answer(true);
        click("orderDelete");
        if (c.refusal) {
            EXPECT_EQ(dialogs_->texts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SalesOrder WHERE salID = ?"), {QLatin1String(c.code)}), 1);
        } else {
            EXPECT_EQ(dialogs_->texts(), (QStringList{AskDelete, QStringLiteral("删除记录成功!")}));
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SalesOrder WHERE salID = ?"), {QLatin1String(c.code)}), 0);
        }
    }
    EXPECT_EQ(grid("orderGrid").rowCount(), 3);
}

// "生成": three suppliers give three purchase orders and a message that
// begins with "3"; a second run asks to overwrite and replaces them; a
// line without supplier refuses and creates nothing.
TEST_P(SalesOrderWindowTest, GeneratingPurchaseOrders)
{
    open();
    newOrder(QStringLiteral("A1"), QStringLiteral("C1,张三"));
    for (const char* supplier : {"S1,供方S1", "S2,供方S2", "S3,供方S3"})
        newLine(QStringLiteral("P1,茶杯"), QString::fromUtf8(supplier), QStringLiteral("1"), QStringLiteral("10"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("generateButton");
    ASSERT_EQ(dialogs_->texts().size(), 2);
    EXPECT_EQ(dialogs_->texts().at(0), QStringLiteral("确认生成订货单?"));
    EXPECT_TRUE(dialogs_->texts().at(1).startsWith(QStringLiteral("3个进货单已成功生成")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder WHERE pur_Auto_salID = 'A1' AND pur_Auto_cusName = ?"),
                    {QStringLiteral("张三")}), 3);
    const qint64 before = count(QStringLiteral("SELECT MAX(ID) FROM PurchaseOrder"));

    dialogs_->clear();
    dialogs_->answer(true);
    click("generateButton");
    EXPECT_EQ(dialogs_->texts().at(0), QStringLiteral("此订单已生成进货单,确认覆盖以前的进货单?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder WHERE ID <= ?"), {before}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder")), 3);

    newLine(QStringLiteral("P2,茶壶"), {}, QStringLiteral("1"), QStringLiteral("5"));
    dialogs_->clear();
    click("generateButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("此功能要求本订单明细所有\"供方名称\"均不能为空!")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrderDetails")), 3);
}

// One level at a time: a line being edited hides the payments tab and
// stills the order list and the other bars; its panel takes the edit colour.
TEST_P(SalesOrderWindowTest, OneLevelIsEditedAtATime)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    open();
    auto* tabs = child<QTabWidget>(*window_, "detailTabs");
    const int receiptsTab = tabs->indexOf(child<QWidget>(*window_, "receiptsPage"));
    click("lineAdd");
    EXPECT_TRUE(window_->levels().isEditing(Level::Line));
    EXPECT_TRUE(window_->levels().inserting(Level::Line));
    EXPECT_FALSE(tabs->isTabVisible(receiptsTab));
    EXPECT_FALSE(grid("orderGrid").isEnabled());
    EXPECT_FALSE(child<QWidget>(*window_, "orderBar")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*window_, "lineAdd")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*window_, "lineSave")->isEnabled());
    EXPECT_EQ(child<QWidget>(*window_, "linePanel")->palette().color(QPalette::Window),
              ui::fromWindowsColour(session().editColour));
    EXPECT_EQ(text("quantityBox"), QStringLiteral("1"));
    // Nothing typed beyond the defaults: "放弃" of a new line still asks.
    dialogs_->answer(true);
    click("lineCancel");
    EXPECT_FALSE(window_->levels().editing());
    EXPECT_FALSE(window_->levels().inserting(Level::Line));
    EXPECT_TRUE(tabs->isTabVisible(receiptsTab));
    EXPECT_TRUE(grid("orderGrid").isEnabled());
    EXPECT_EQ(child<QWidget>(*window_, "linePanel")->palette().color(QPalette::Window), ui::idleColour());
    // Without an order nothing can be added below it.
    conn().execute(QStringLiteral("DELETE FROM SalesOrder"));
    open();
    dialogs_->clear();
    click("lineAdd");
    click("receiptAdd");
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("请先选择\"订单\"!"), QStringLiteral("请先选择\"订单\"!")}));
    EXPECT_FALSE(window_->levels().editing());
}

// The quantity box takes digits and one point; letters are ignored.
TEST_P(SalesOrderWindowTest, QuantityBoxTakesOnlyANumber)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    open();
    click("lineAdd");
    auto* box = child<QLineEdit>(*window_, "quantityBox");
    box->clear();
    QTest::keyClicks(box, QStringLiteral("a1b2.x5."));
    EXPECT_EQ(box->text(), QStringLiteral("12.5"));
}

// The customer chooser lists "code,name" newest first for the typed short
// name; choosing an entry sets the hidden code.
TEST_P(SalesOrderWindowTest, ChoosersListAndChoose)
{
    addCustomer(QStringLiteral("C2"), QStringLiteral("张华"), QStringLiteral("zh"));
    addCustomer(QStringLiteral("C3"), QStringLiteral("李四"), QStringLiteral("ls"));
    open();
    click("orderAdd");
    widgets::ChooserBox& customers = chooser("customerChooser");
    customers.lineEdit()->setText(QStringLiteral("Z"));
    emit customers.lineEdit()->textEdited(QStringLiteral("Z"));
    EXPECT_EQ(customers.entries(), (QStringList{QStringLiteral("C2,张华"), QStringLiteral("C1,张三")}));
    customers.choose(customers.entries().first());
    EXPECT_EQ(text("customerCodeBox"), QStringLiteral("C2"));
    emit customers.doubleClicked();
    EXPECT_EQ(customers.text(), QString());
    EXPECT_EQ(customers.entries().size(), 3);
    dialogs_->answer(true);
    click("orderCancel");

    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    open();
    click("lineAdd");
    choose("productChooser", QStringLiteral("P2,茶壶"));
    EXPECT_EQ(text("productCodeBox"), QStringLiteral("P2"));
    EXPECT_EQ(child<QLabel>(*window_, "fileCostLabel")->text(), QStringLiteral("2.50"));
}

// Rights hide what the user may not use; without C1I neither the line
// cost nor the file cost shows.
TEST_P(SalesOrderWindowTest, RightsHideControls)
{
    struct Case {
        const char* rights;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const Case cases[] = {
        {",C1E,C1F,", {"lineModify", "lineAdd"},
         {"costBox", "costLabel", "fileCostLabel", "orderAdd", "orderModify", "orderDelete", "orderExport",
          "lineDelete", "generateButton", "receiptModify", "receiptAdd", "receiptDelete"}},
        {",C1I,C1B,C1H,C1L,", {"costBox", "costLabel", "fileCostLabel", "orderAdd", "generateButton", "receiptDelete"},
         {"orderModify", "lineAdd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        loginAs(QStringLiteral("clerk"), QString::fromLatin1(c.rights), QStringLiteral("00000000"));
        open();
        for (const char* name : c.shown)
            EXPECT_FALSE(child<QWidget>(*window_, name)->isHidden()) << name;
        for (const char* name : c.hidden)
            EXPECT_TRUE(child<QWidget>(*window_, name)->isHidden()) << name;
    }
}

// The list shows the orders of customers whose staff member the user sees,
// and those of customers without one.
TEST_P(SalesOrderWindowTest, ListObeysTheUsersVisibility)
{
    addStaff(QStringLiteral("S-A"), QStringLiteral("甲"), QStringLiteral("TOP"), QStringLiteral(",S-A,"));
    addStaff(QStringLiteral("S-B"), QStringLiteral("乙"), QStringLiteral("TOP"), QStringLiteral(",S-B,"));
    addCustomer(QStringLiteral("CA"), QStringLiteral("甲的客户"), QStringLiteral("ja"), {}, {}, QStringLiteral("S-A"));
    addCustomer(QStringLiteral("CB"), QStringLiteral("乙的客户"), QStringLiteral("yb"), {}, {}, QStringLiteral("S-B"));
    addOrder(QStringLiteral("OA"), QStringLiteral("CA"));
    addOrder(QStringLiteral("OB"), QStringLiteral("CB"));
    addOrder(QStringLiteral("ON"), QStringLiteral("C1"));
    loginAs(QStringLiteral("clerk"), {}, QStringLiteral("S-A"));
    open();
    EXPECT_EQ(gridColumn(grid("orderGrid"), QStringLiteral("salID")), (QStringList{QStringLiteral("OA"), QStringLiteral("ON")}));
    EXPECT_EQ(gridColumn(grid("orderGrid"), QStringLiteral("cusName")),
              (QStringList{QStringLiteral("甲的客户"), QStringLiteral("张三")}));
}

// "保存" after "修改" with nothing typed leaves each level without a
// question; a typed plain box (the quantity) counts as a change.
TEST_P(SalesOrderWindowTest, SavingWithoutChangesAsksNothing)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice) "
                                  "VALUES ('A1', 'P1', 2, 10)"));
    conn().execute(QStringLiteral("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('A1', 5)"));
    open();
    EXPECT_EQ(text("quantityBox"), QStringLiteral("2"));
    for (const auto& [modify, save] : {std::pair{"orderModify", "orderSave"}, std::pair{"lineModify", "lineSave"},
                                       std::pair{"receiptModify", "receiptSave"}}) {
        SCOPED_TRACE(modify);
        click(modify);
        EXPECT_TRUE(window_->levels().editing());
        click(save);
        EXPECT_FALSE(window_->levels().editing());
    }
    EXPECT_EQ(dialogs_->texts(), QStringList());
    click("lineModify");
    type("quantityBox", QStringLiteral("3"));
    dialogs_->answer(true);
    click("lineSave");
    EXPECT_EQ(dialogs_->texts(), QStringList{AskSave});
    EXPECT_EQ(db::value::toCurrency(conn().scalar(QStringLiteral("SELECT sodSalesNumber FROM SalesOrderDetails"))),
              Currency::fromInt(3));
}

// Double-clicking the two status drop-downs sets their usual values, in
// edit mode only.
TEST_P(SalesOrderWindowTest, StatusDropDownsTakeTheirDefaultOnDoubleClick)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    open();
    auto* status = child<QComboBox>(*window_, "statusBox");
    auto* sent = child<QComboBox>(*window_, "sendStatusBox");
    QTest::mouseDClick(status->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(status->currentText(), QString());
    click("orderModify");
    QTest::mouseDClick(status->lineEdit(), Qt::LeftButton);
    QTest::mouseDClick(sent->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(status->currentText(), QStringLiteral("已结束"));
    EXPECT_EQ(sent->currentText(), QStringLiteral("已发送"));
    dialogs_->answer(true);
    click("orderSave");
    EXPECT_EQ(db::value::toText(orderValue(QStringLiteral("A1"), QStringLiteral("salStatus"))), QStringLiteral("已结束"));
}

// A line whose product, supplier or order is gone is still listed, with
// those columns empty.
TEST_P(SalesOrderWindowTest, LinesWithMissingReferencesAreListed)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sod_supID, sodSalesNumber, "
                                  "sodSalesPrice, sodCosts) VALUES ('A1', 'GONE', 'GONE', 2, 10, 4), "
                                  "('A1', 'P1', 'S1', 1, 5, NULL)"));
    open();
    EXPECT_EQ(gridColumn(grid("lineGrid"), QStringLiteral("proName")), (QStringList{QString(), QStringLiteral("茶杯")}));
    EXPECT_EQ(gridColumn(grid("lineGrid"), QStringLiteral("supName")), (QStringList{QString(), QStringLiteral("供方S1")}));
    EXPECT_EQ(grid("lineGrid").footerText(QStringLiteral("jine")), QStringLiteral("25.00"));
    EXPECT_EQ(grid("lineGrid").footerText(QStringLiteral("ChengBen")), QStringLiteral("8.00"));
    conn().execute(QStringLiteral("UPDATE SalesOrder SET salID = 'B1'"));
    const db::ResultSet orphans = orders::SalesOrderStore(conn(), QStringLiteral(",00000000,")).lineView(QStringLiteral("A1"));
    ASSERT_EQ(orphans.rowCount(), 2);
    EXPECT_TRUE(orphans.valueAt(0, QStringLiteral("cusName")).isNull());
}

// The product chooser's button opens the picker: a chosen product fills
// code, name and file cost, "返回空值" empties them.
TEST_P(SalesOrderWindowTest, ProductPickerFillsOrEmptiesTheLine)
{
    addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
    open();
    click("lineAdd");
    struct Case {
        const char* button;
        const char* code;
        const char* name;
        const char* cost;
    };
    for (const Case& c : {Case{"RzButton2", "P2", "茶壶", "2.50"}, Case{"RzButton3", "", "", ""}}) {
        SCOPED_TRACE(c.button);
        ui::ScopedModalHandler handler([&](QWidget& window) {
            auto& picker = dynamic_cast<masterdata::TProfileForm&>(window);
            child<widgets::DataGrid>(picker, "cxGrid1")->locate(QStringLiteral("proID"), QStringLiteral("P2"));
            child<QPushButton>(picker, c.button)->click();
            return picker.result();
        });
        chooser("productChooser").button()->click();
        EXPECT_EQ(text("productCodeBox"), QString::fromUtf8(c.code));
        EXPECT_EQ(chooser("productChooser").text(), QString::fromUtf8(c.name));
        EXPECT_EQ(child<QLabel>(*window_, "fileCostLabel")->text(), QString::fromUtf8(c.cost));
    }
}

KX_INSTANTIATE_BOTH_KINDS(SalesOrderWindowTest);

} // namespace
} // namespace kx::test
