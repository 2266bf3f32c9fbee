// The purchase order window driven through its controls on both kinds:
// new orders and their defaults, the supplier the order needs, lines with
// the file cost as their default price, payments and "刷新付款", deleting
// with its two reference checks, generated orders, the list every user
// sees, the rights and the report's values and print counter.

#include "SalesOrderFixture.h"

#include "data/CommonRoutines.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "orders/PurchaseGeneration.h"
#include "ui/Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace kx::test {
namespace {

using orders::Level;

// These texts are compared whole with what the window shows, so a change of wording or punctuation
// there has to be repeated here.
const QString AskSave = QStringLiteral("确认保存数据吗?");
const QString AskDelete = QStringLiteral("确认删除记录吗?");
const QString Required = QStringLiteral("请输入必填项目(天蓝色背景区域)");

// Adds the shared files to the purchase order fixture. P1 costs 4 and P2 costs 2.5, so a price
// filled in from the file shows which product it came from.
class PurchaseOrderWindowTest : public PurchaseOrderTest {
protected:
    void SetUp() override
    {
        PurchaseOrderTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
        addProduct(QStringLiteral("P1"), QStringLiteral("茶杯"), QStringLiteral("4.0000"));
        addProduct(QStringLiteral("P2"), QStringLiteral("茶壶"), QStringLiteral("2.5000"));
        addSupplier(QStringLiteral("S1"), QStringLiteral("供方甲"));
        addSupplier(QStringLiteral("S2"), QStringLiteral("供方乙"));
    }
    // Inserts an order past the window and its checks, with nothing but code and supplier; the
    // other columns keep the table's defaults. The supplier needs no file row, which the tests use
    // with "NOBODY". Call it before open() so that the window loads the order. Returns the new
    // row's ID.
    qint64 addPurchase(const QString& code, const QString& supplier)
    {
        return conn().insert(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES (?, ?)"),
                             {code, supplier}, QStringLiteral("ID"));
    }
    void refreshPayables()
    {
        click("refreshPaymentsButton");
        // The refresh goes on after the click returns, so the event loop is kept running until it
        // reports its end, for 30 seconds at most. Reading the totals earlier could find the old
        // ones.
        QTRY_VERIFY_WITH_TIMEOUT(!window_->refreshRunning(), 30000);
        settle();
    }
};

// A new purchase order: an empty code becomes the ID, a typed code stays,
// an empty date the server's date; "产品发往" has no default. Without a
// supplier it is refused; a code that exists is refused on insert.
TEST_P(PurchaseOrderWindowTest, NewOrdersTheirDefaultsAndRefusals)
{
    // Takes the code that the last case tries to use again.
    addPurchase(QStringLiteral("B-1"), QStringLiteral("S1"));
    open();
    const QString today = GetServerDateTime().section(QLatin1Char(' '), 0, 0);
    struct Case {
        const char* code;
        const char* supplierEntry; // null: no supplier chosen
        QStringList messages;      // after the question
    };
    // The empty code and "B-2" are saved. "B-3" lacks its supplier, and "B-1" has one but meets
    // the order inserted above.
    const Case cases[] = {
        {"", "S1,供方甲", {}},
        {"B-2", "S2,供方乙", {}},
        {"B-3", nullptr, {Required}},
        {"B-1", "S2,供方乙", {QStringLiteral("该订单代码已经存在,请重新输入代码!")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const qint64 rowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder"));
        // Drops the messages of the previous case, since the texts are compared as a complete list
        // below.
        dialogs_->clear();
        // The supplier chooser is left untouched when the case names no supplier; that is the
        // state the required-field message is about.
        saveNew("orderAdd", [&] {
            type("orderCodeBox", QString::fromUtf8(c.code));
            if (c.supplierEntry)
                choose("supplierChooser", QString::fromUtf8(c.supplierEntry));
        }, "orderSave");
        // The question comes first even for an order that is then refused, so both refusals show
        // two texts: the question and the reason.
        EXPECT_EQ(dialogs_->texts(), QStringList{AskSave} + c.messages);
        // A refusal keeps the order in editing and adds no row. It has to be cancelled before the
        // next case, which starts with orderAdd again; the answer is prepared before the click
        // because the click itself opens the dialog.
        if (!c.messages.isEmpty()) {
            EXPECT_TRUE(window_->levels().isEditing(Level::Order));
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder")), rowsBefore);
            dialogs_->answer(true);
            click("orderCancel");
            continue;
        }
        EXPECT_FALSE(window_->levels().editing());
        // The order just saved is the row with the highest ID. For the empty code that number is
        // also the expected purID: ID 7 would give "7".
        const qint64 id = count(QStringLiteral("SELECT MAX(ID) FROM PurchaseOrder"));
        const QString code = *c.code ? QString::fromUtf8(c.code) : QString::number(id);
        EXPECT_EQ(db::value::toInt64(orderValue(code, QStringLiteral("ID"))), id);
        // The first ten characters are the yyyy-MM-dd part; the time is left out because it moves
        // on between the save and the check.
        EXPECT_EQ(db::value::toText(orderValue(code, QStringLiteral("purDate"))).left(10), today);
        EXPECT_TRUE(db::value::isNull(orderValue(code, QStringLiteral("purGoodsSentTo"))));
        EXPECT_EQ(text("orderCodeBox"), code);
        // A chooser entry is code, comma, name; once chosen, the box shows the part after the
        // first comma.
        EXPECT_EQ(chooser("supplierChooser").text(), QString::fromUtf8(c.supplierEntry).section(QLatin1Char(','), 1));
    }
}

// Lines 3 × 4.00 (the price left empty takes the product's file cost) and
// a payment of 5.00: "刷新付款" shows 12.00 / 5.00 / 7.00; the next line
// marks the totals stale again.
TEST_P(PurchaseOrderWindowTest, LinesPaymentsAndThePayablesRefresh)
{
    open();
    newOrder(QStringLiteral("B1"), QStringLiteral("S1,供方甲"));
    // The third argument is the price. Left empty, it has to be stored as P1's file cost of 4.
    newLine(QStringLiteral("P1,茶杯"), QStringLiteral("3"), {});
    newPayment(QStringLiteral("5"));
    const db::ResultSet line =
        conn().query(QStringLiteral("SELECT pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice "
                                    "FROM PurchaseOrderDetails"));
    ASSERT_EQ(line.rowCount(), 1);
    EXPECT_EQ(db::value::toText(line.valueAt(0, 0)), QStringLiteral("B1"));
    EXPECT_EQ(db::value::toCurrency(line.valueAt(0, 3)), Currency::fromInt(4));
    // The footer sums the line amounts as soon as the line is saved, without waiting for the
    // payables refresh: 3 × 4.00.
    EXPECT_EQ(grid("lineGrid").footerText(QStringLiteral("jine")), QStringLiteral("12.00"));
    EXPECT_EQ(child<QPushButton>(*window_, "refreshPaymentsButton")->text(), QStringLiteral("刷新付款"));
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT pop_purID FROM PurchaseOrderPayments"))),
              QStringLiteral("B1"));

    refreshPayables();
    EXPECT_EQ(child<QPushButton>(*window_, "refreshPaymentsButton")->text(), QStringLiteral("刷新完毕"));
    // Paired by index with the amounts below: 12 from the line, 5 paid, 12 − 5 = 7 still open.
    // Both the stored order and the grid are checked, as the grid must show the new totals without
    // a reopening of the window.
    const QStringList totals = {QStringLiteral("purYingShou"), QStringLiteral("purYiShou"), QStringLiteral("purShangQian")};
    const QList<Currency> expected = {Currency::fromInt(12), Currency::fromInt(5), Currency::fromInt(7)};
    for (int i = 0; i < totals.size(); ++i) {
        EXPECT_EQ(db::value::toCurrency(orderValue(QStringLiteral("B1"), totals[i])), expected[i]);
        EXPECT_EQ(db::value::toCurrency(grid("orderGrid").value(0, totals[i])), expected[i]);
    }
    // This adds 9 to the order, so the stored 12 no longer fits its lines and the button has to
    // return to its first caption.
    newLine(QStringLiteral("P2,茶壶"), QStringLiteral("1"), QStringLiteral("9"));
    EXPECT_EQ(child<QPushButton>(*window_, "refreshPaymentsButton")->text(), QStringLiteral("刷新付款"));
}

// The file cost that fills an empty price is that of the line's own
// product: a product chosen earlier on another line does not leak into it.
TEST_P(PurchaseOrderWindowTest, EmptyPriceTakesTheLinesOwnProductCost)
{
    addPurchase(QStringLiteral("B1"), QStringLiteral("S1"));
    // The P2 line is inserted without a price and past the window, so P2 has not been chosen in
    // the window when P1 is.
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber) "
                                  "VALUES ('B1', 'P2', 1)"));
    open();
    // Makes P1, with its cost of 4, the product chosen last. Its own price of 6 is typed, so
    // neither 4 nor 6 may turn up on the P2 line.
    newLine(QStringLiteral("P1,茶杯"), QStringLiteral("2"), QStringLiteral("6"));
    // Back on the P2 line: emptying its price stores P2's cost, not the
    // P1 cost chosen last.
    grid("lineGrid").setCurrentRow(0);
    settle();
    click("lineModify");
    // The P2 line had no price to begin with, so emptying the box may change nothing; the remark
    // gives the save a real edit.
    type("lineRemarksBox", QStringLiteral("改"));
    child<QLineEdit>(*window_, "priceBox")->clear();
    dialogs_->answer(true);
    click("lineSave");
    // 2.5 is the cost of P2; a 4 here would be the cost left over from P1.
    EXPECT_EQ(db::value::toCurrency(conn().scalar(
                  QStringLiteral("SELECT podPurchasePrice FROM PurchaseOrderDetails WHERE pod_proID = 'P2'"))),
              Currency::parse(QStringLiteral("2.5")).value());
}

// An order with lines or payments is refused before the question.
TEST_P(PurchaseOrderWindowTest, DeletingChecksLinesAndPaymentsFirst)
{
    struct Case {
        const char* code;
        bool line, payment;
        const char* refusal; // null = deleted
    };
    // One order with a line, one with a payment and one with neither, so each check is met alone.
    // The spaces at both ends of the refusals belong to the compared text.
    const Case cases[] = {
        {"L", true, false, " 该采购订单有\"采购明细\"业务存在,禁止删除! "},
        {"P", false, true, " 该采购订单有\"付款明细\"业务存在,禁止删除! "},
        {"E", false, false, nullptr},
    };
    // All orders are inserted in a loop of their own, before open(), so that the window has them
    // in its list when the second loop selects them.
    for (const Case& c : cases) {
        const QString code = QLatin1String(c.code);
        addPurchase(code, QStringLiteral("S1"));
        if (c.line)
            conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber) "
                                          "VALUES (?, 'P1', 1)"), {code});
        if (c.payment)
            conn().execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES (?, 1)"),
                           {code});
    }
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        selectOrder(QLatin1String(c.code));
        dialogs_->clear();
        // An answer is prepared only where the question is expected. For a refused order the text
        // list must hold the refusal and nothing else, which shows that the question was never
        // asked.
        if (!c.refusal)
            dialogs_->answer(true);
        click("orderDelete");
        const qint64 left = count(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder WHERE purID = ?"), {QLatin1String(c.code)});
        if (c.refusal) {
            EXPECT_EQ(dialogs_->texts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(left, 1);
        } else {
            EXPECT_EQ(dialogs_->texts(), (QStringList{AskDelete, QStringLiteral("删除记录成功!")}));
            EXPECT_EQ(left, 0);
        }
    }
}

// Orders generated from a sales order show where they came from; their
// prices can be corrected here.
TEST_P(PurchaseOrderWindowTest, GeneratedOrdersShowTheirSalesOrder)
{
    conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES ('A1', 'C1')"));
    // The ID of the sales line is kept, because the generated purchase line has to carry it in
    // pod_Auto_sod_ID.
    const qint64 salesLine = conn().insert(
        QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sod_supID, sodSalesNumber, sodCosts) "
                       "VALUES ('A1', 'P1', 'S1', 2, 3)"),
        {}, QStringLiteral("ID"));
    // Runs on the database before the window is opened, so the orders are already there when the
    // list is first loaded. The three values passed reappear in the pur_Auto_ columns below.
    orders::generatePurchaseOrders(conn(), {QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("张三")});
    open();
    // One sales line with one supplier gives one purchase order with one line; the reads of row 0
    // depend on that.
    ASSERT_EQ(grid("orderGrid").rowCount(), 1);
    EXPECT_EQ(db::value::toText(grid("orderGrid").value(0, QStringLiteral("pur_Auto_salID"))), QStringLiteral("A1"));
    EXPECT_EQ(db::value::toText(grid("orderGrid").value(0, QStringLiteral("pur_Auto_cusID"))), QStringLiteral("C1"));
    EXPECT_EQ(db::value::toText(grid("orderGrid").value(0, QStringLiteral("pur_Auto_cusName"))), QStringLiteral("张三"));
    ASSERT_EQ(grid("lineGrid").rowCount(), 1);
    EXPECT_EQ(db::value::toText(grid("lineGrid").value(0, QStringLiteral("pod_Auto_sod_ID"))),
              QString::number(salesLine));
    EXPECT_EQ(db::value::toText(grid("lineGrid").value(0, QStringLiteral("pod_Auto_salID"))), QStringLiteral("A1"));

    // No line is selected first: the generated line is the only one in the grid.
    click("lineModify");
    type("priceBox", QStringLiteral("7.5"));
    dialogs_->answer(true);
    click("lineSave");
    EXPECT_EQ(db::value::toCurrency(conn().scalar(QStringLiteral("SELECT podPurchasePrice FROM PurchaseOrderDetails"))),
              Currency::parse(QStringLiteral("7.5")).value());
}

// Purchase orders know no staff hierarchy: a clerk low in it sees them all.
// Rights hide what the user may not use; without C2I the price is hidden
// in the panel and in the grid.
TEST_P(PurchaseOrderWindowTest, EveryUserSeesEveryOrderAndRightsHideControls)
{
    addStaff(QStringLiteral("S-A"), QStringLiteral("甲"), QStringLiteral("TOP"), QStringLiteral(",S-A,"));
    addPurchase(QStringLiteral("B1"), QStringLiteral("S1"));
    // "NOBODY" has no supplier row; the order must still be listed for the clerk.
    addPurchase(QStringLiteral("B2"), QStringLiteral("NOBODY"));
    struct Case {
        const char* rights;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        bool priceColumn;
    };
    // The rights are codes enclosed in commas. The first set lacks C2I but may still change and
    // add lines, so the line controls stay while the price box and its label go. The second set
    // turns this around: the price is shown, but lineAdd and orderModify are hidden.
    const Case cases[] = {
        {",C2E,C2F,", {"lineModify", "lineAdd"},
         {"priceBox", "priceLabel", "orderAdd", "orderModify", "orderDelete", "orderExport", "lineDelete",
          "paymentModify", "paymentAdd", "paymentDelete", "headerCheck", "printButton"},
         false},
        {",C2I,C2B,C2L,C2M,C2N,", {"priceBox", "priceLabel", "orderAdd", "paymentDelete", "headerCheck", "printButton"},
         {"orderModify", "lineAdd"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        // The login comes before open() in each round, so that the window is opened under the
        // rights of the case.
        loginAs(QStringLiteral("clerk"), QString::fromLatin1(c.rights), QStringLiteral("S-A"));
        open();
        EXPECT_EQ(gridColumn(grid("orderGrid"), QStringLiteral("purID")), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
        // isHidden() tells whether the control itself was hidden. isVisible() would also be false
        // for a control whose window or tab page is not on screen.
        for (const char* name : c.shown)
            EXPECT_FALSE(child<QWidget>(*window_, name)->isHidden()) << name;
        for (const char* name : c.hidden)
            EXPECT_TRUE(child<QWidget>(*window_, name)->isHidden()) << name;
        const QList<widgets::GridColumn>& columns = grid("lineGrid").columns();
        // The column is looked up by its field, so its position does not matter. It must exist
        // without the right too, with just its visible flag off, and the assertion guards the
        // access through the iterator.
        const auto price = std::find_if(columns.begin(), columns.end(), [](const widgets::GridColumn& g) {
            return g.field == QLatin1String("podPurchasePrice");
        });
        ASSERT_NE(price, columns.end());
        EXPECT_EQ(price->visible, c.priceColumn);
    }
}

// The list's queries: statuses, settlement, the supplier's short name and
// the supplier search (an empty one lists the orders without a supplier).
TEST_P(PurchaseOrderWindowTest, QueriesNarrowTheList)
{
    addSupplier(QStringLiteral("S3"), QStringLiteral("供方丙"));
    conn().execute(QStringLiteral("UPDATE SupplierFile SET supNameAbbreviation = 'a%b' WHERE supID = 'S3'"));
    // A null pointer is stored as SQL NULL. B3 has no status and B4 no send status, so the "other"
    // queries are tested against missing values as well as against a text they do not know.
    const char* rows[][5] = {
        // code, supplier, send status, status, outstanding
        {"B1", "S1", "已发送", "执行中", "0"},
        {"B2", "S2", "未发送", "已结束", "3"},
        {"B3", "S3", "其他", nullptr, "0"},
        {"B4", "NOBODY", nullptr, "执行中", "1"},
    };
    for (const auto& r : rows)
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID, purSendStatus, purStatus, purShangQian) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {QLatin1String(r[0]), QLatin1String(r[1]), r[2] ? QVariant(QString::fromUtf8(r[2])) : QVariant(),
                        r[3] ? QVariant(QString::fromUtf8(r[3])) : QVariant(), QLatin1String(r[4])});
    open();
    auto listed = [this] { return gridColumn(grid("orderGrid"), QStringLiteral("purID")).join(QLatin1Char(' ')); };
    // The "other" queries take in NULL: B3 ("其他") and B4 (NULL) for sending, B3 (NULL) for the
    // status. Settled means an outstanding amount of 0, as for B1 and B3. allOrdersRadio comes
    // last and brings back the whole list after the empty one of noneRadio.
    const std::pair<const char*, const char*> radios[] = {
        {"sentRadio", "B1"},        {"notSentRadio", "B2"},  {"sendOtherRadio", "B3 B4"}, {"endedRadio", "B2"},
        {"runningRadio", "B1 B4"},  {"orderOtherRadio", "B3"}, {"settledRadio", "B1 B3"}, {"unsettledRadio", "B2 B4"},
        {"noneRadio", ""},          {"allOrdersRadio", "B1 B2 B3 B4"},
    };
    for (const auto& [radio, expected] : radios) {
        child<QRadioButton>(*window_, radio)->click();
        settle();
        EXPECT_EQ(listed(), QLatin1String(expected)) << radio;
    }
    child<QTabWidget>(*window_, "queryPages")->setCurrentIndex(1);
    // Finds the short name "a%b" of S3, so letter case is ignored and the percent sign is searched
    // for as a character.
    type("searchBox", QStringLiteral("A%"));
    click("searchButton");
    EXPECT_EQ(listed(), QStringLiteral("B3"));
    auto* search = child<QComboBox>(*window_, "supplierSearch");
    EXPECT_EQ(search->findText(QStringLiteral("供方乙")) >= 0, true);
    search->setCurrentText(QStringLiteral("供方乙"));
    // setCurrentText() does not emit textActivated, which Qt sends for a choice made by the user,
    // so the test emits it itself.
    emit search->textActivated(QStringLiteral("供方乙"));
    settle();
    EXPECT_EQ(listed(), QStringLiteral("B2"));
    // The box still shows 供方乙 here, so the list can only follow the empty text sent with the
    // signal. B4 is the order whose supplier has no file row.
    emit search->textActivated(QString());
    settle();
    EXPECT_EQ(listed(), QStringLiteral("B4"));
}

// The report takes the purchase date's date part and the other charges;
// 应付, 已付 and 待付 come from the line and payment grids. A print run
// counts one print.
TEST_P(PurchaseOrderWindowTest, ReportValuesAndPrintCounter)
{
    // The embedded kind gets the date as text, the other as a QDateTime. The time of day is there
    // on purpose: the report has to cut it off.
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID, purDate, purOtherCharges, purStatus) "
                                  "VALUES ('B1', 'S1', ?, 6, '执行中')"),
                   {conn().dialect().kind() == db::Kind::Embedded ? QVariant(QStringLiteral("2026-03-04 10:20:30"))
                                                                  : QVariant(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)))});
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, "
                                  "podPurchasePrice) VALUES ('B1', 'P1', 3, 4)"));
    // Three payments of 2 make 6 paid. 现金 occurs twice so that a repeated way of payment shows up
    // in the report.
    for (const char* way : {"现金", "支付宝", "现金"})
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney, popModeOfPayment) "
                                      "VALUES ('B1', 2, ?)"), {QString::fromUtf8(way)});
    IniWriteString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("采购单抬头"),
                   QStringLiteral("某某商行"));
    open();
    const orders::PurchaseReportData d = window_->reportData();
    auto info = [&d](const char* caption) {
        for (const auto& [c, v] : d.orderInfo)
            if (c == QString::fromUtf8(caption))
                return v;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(info("采购日期"), QStringLiteral("2026-03-04"));
    EXPECT_EQ(info("其他费用"), QStringLiteral("6.00"));
    EXPECT_EQ(info("供方姓名"), QStringLiteral("供方甲"));
    EXPECT_EQ(info("订单执行"), QStringLiteral("执行中"));
    EXPECT_EQ(d.headerText, QStringLiteral("某某商行"));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].fileCost, QStringLiteral("4.00"));
    // The payable amount is the line total of 3 × 4; the other charges of 6 are not added to it.
    // Less the 6 paid, 6 remain. The expected texts differ in format: two decimals here, none for
    // the other two.
    EXPECT_EQ(d.payable, QStringLiteral("12.00"));
    EXPECT_EQ(d.paid, QStringLiteral("6"));
    EXPECT_EQ(d.outstanding, QStringLiteral("6"));
    // Each way of payment is named once. 支付宝 stands first although 现金 was paid first, so the order
    // is not that of entry; it agrees with the code points U+652F and U+73B0.
    EXPECT_EQ(d.waysOfPayment, QStringLiteral("支付宝,现金"));

    // The preview answered as a finished print run.
    ui::ScopedModalHandler printed([](QWidget& window) {
        // Only the print preview is accepted; another dialog opened meanwhile would be rejected
        // and not pass for a print.
        return static_cast<int>(qobject_cast<QPrintPreviewDialog*>(&window) ? QDialog::Accepted : QDialog::Rejected);
    });
    // Printed twice to tell counting from setting: a counter merely set to 1 would pass after a
    // single run. The order was inserted without a counter, so the first run also has to cope with
    // the column's initial value.
    click("printButton");
    click("printButton");
    EXPECT_EQ(db::value::toInt64(orderValue(QStringLiteral("B1"), QStringLiteral("purCPrint"))), 2);
    EXPECT_FALSE(db::value::toText(orderValue(QStringLiteral("B1"), QStringLiteral("purCPrintDate"))).isEmpty());
    // The grid row has to follow the stored counter without a new open().
    EXPECT_EQ(db::value::toInt64(grid("orderGrid").value(0, QStringLiteral("purCPrint"))), 2);

    // Without an order there is nothing to print.
    conn().execute(QStringLiteral("DELETE FROM PurchaseOrderDetails"));
    conn().execute(QStringLiteral("DELETE FROM PurchaseOrderPayments"));
    conn().execute(QStringLiteral("DELETE FROM PurchaseOrder"));
    // The rows were deleted past the window, so it is opened again to load the empty list.
    open();
    dialogs_->clear();
    click("printButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("采购单不存在!")});
}

// The header text is stored under its own key, apart from the sales order's.
TEST_P(PurchaseOrderWindowTest, HeaderTextIsSavedUnderItsKey)
{
    open();
    // Ticking the box opens the panel with the header text, and a successful save closes it again.
    child<QCheckBox>(*window_, "headerCheck")->setChecked(true);
    EXPECT_FALSE(child<QWidget>(*window_, "headerPanel")->isHidden());
    type("headerTextBox", QStringLiteral("采购抬头"));
    click("headerSave");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("已成功保存到配置文件!")});
    EXPECT_TRUE(child<QWidget>(*window_, "headerPanel")->isHidden());
    // Read back from the settings file itself, so the text must have been written and not just
    // kept in the window.
    EXPECT_EQ(IniReadString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("采购单抬头")),
              QStringLiteral("采购抬头"));
    // Both header texts share the section TaiTou, so a save under the wrong key would show up
    // here.
    EXPECT_TRUE(IniReadString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("订单抬头")).isEmpty());
}

KX_INSTANTIATE_BOTH_KINDS(PurchaseOrderWindowTest);

} // namespace
} // namespace kx::test
