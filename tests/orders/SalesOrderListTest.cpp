// The sales order window's list controls driven through the window on both
// kinds: the radio buttons and searches reach the list, "纳入" / "剔除",
// "显/隐" and the order header text in the settings file.

#include "SalesOrderFixture.h"

#include "data/IniFile.h"

#include <QCheckBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

namespace kx::test {
namespace {

class SalesOrderListTest : public SalesOrderTest {
protected:
    void SetUp() override
    {
        SalesOrderTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
        addCustomer(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"));
        addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
        addOrder(QStringLiteral("A2"), QStringLiteral("C2"));
        conn().execute(QStringLiteral("UPDATE SalesOrder SET salSendStatus = ? WHERE salID = 'A2'"), {QStringLiteral("已发送")});
    }
    QStringList listed() { return gridColumn(grid("orderGrid"), QStringLiteral("salID")); }
    void pick(const char* radio)
    {
        child<QRadioButton>(*window_, radio)->click();
        settle();
    }
};

TEST_P(SalesOrderListTest, RadioButtonsAndSearchesChooseTheList)
{
    open();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    pick("noneRadio");
    EXPECT_EQ(listed(), QStringList());
    EXPECT_EQ(text("orderCodeBox"), QString()); // the panel follows the empty list
    pick("sentRadio");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2")});
    pick("allOrdersRadio");
    EXPECT_EQ(listed().size(), 2);
    type("searchBox", QStringLiteral("l"));
    click("searchButton");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2")});
    // A double-click empties the box and lists everything again.
    QTest::mouseDClick(child<QLineEdit>(*window_, "searchBox"), Qt::LeftButton);
    settle();
    EXPECT_EQ(text("searchBox"), QString());
    EXPECT_EQ(listed().size(), 2);
    // A date the database cannot read lists nothing, without a message.
    type("fromDateBox", QStringLiteral("2026-02-30"));
    click("dateQueryButton");
    EXPECT_EQ(listed(), QStringList());
    EXPECT_EQ(dialogs_->texts(), QStringList());
}

// "纳入" ticks the order's "纳入统计", puts the filter on "所有" and keeps
// the order current; "剔除" clears it.
TEST_P(SalesOrderListTest, IncludeAndExcludeTheCurrentOrder)
{
    open();
    pick("excludedRadio");
    selectOrder(QStringLiteral("A2"));
    click("includeButton");
    EXPECT_TRUE(child<QRadioButton>(*window_, "allInclusionRadio")->isChecked());
    EXPECT_TRUE(db::value::toBool(orderValue(QStringLiteral("A2"), QStringLiteral("salYn"))));
    EXPECT_EQ(text("orderCodeBox"), QStringLiteral("A2"));
    EXPECT_TRUE(db::value::toBool(grid("orderGrid").value(grid("orderGrid").currentRow(), QStringLiteral("salYn"))));
    click("excludeButton");
    EXPECT_FALSE(db::value::toBool(orderValue(QStringLiteral("A2"), QStringLiteral("salYn"))));
    EXPECT_FALSE(db::value::toBool(orderValue(QStringLiteral("A1"), QStringLiteral("salYn"))));
}

// "抬头" opens the header panel on the stored text; "保存" stores it and
// closes the panel, "放弃" closes it; "显/隐" hides the printing area.
TEST_P(SalesOrderListTest, HeaderTextAndPrintingArea)
{
    IniWriteString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("订单抬头"), QStringLiteral("旧抬头"));
    open();
    auto* header = child<QCheckBox>(*window_, "headerCheck");
    header->click();
    EXPECT_FALSE(child<QWidget>(*window_, "headerPanel")->isHidden());
    EXPECT_EQ(text("headerTextBox"), QStringLiteral("旧抬头"));
    type("headerTextBox", QStringLiteral("凯迅茶具店"));
    click("headerSave");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("已成功保存到配置文件!")});
    EXPECT_FALSE(header->isChecked());
    EXPECT_TRUE(child<QWidget>(*window_, "headerPanel")->isHidden());
    EXPECT_EQ(IniReadString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("订单抬头")),
              QStringLiteral("凯迅茶具店"));
    header->click();
    type("headerTextBox", QStringLiteral("不存"));
    click("headerCancel");
    EXPECT_EQ(IniReadString(session().settingsPath, QStringLiteral("TaiTou"), QStringLiteral("订单抬头")),
              QStringLiteral("凯迅茶具店"));

    child<QCheckBox>(*window_, "showPrintCheck")->click();
    EXPECT_TRUE(child<QWidget>(*window_, "printPanel")->isHidden());
    child<QCheckBox>(*window_, "showPrintCheck")->click();
    EXPECT_FALSE(child<QWidget>(*window_, "printPanel")->isHidden());

    pick("noneRadio");
    click("printOrderButton");
    EXPECT_EQ(dialogs_->texts().last(), QStringLiteral("订单不存在!"));
}

// "打印订单" previews the current order's report; a print run from the
// preview counts one print, closing it does not. Ways of payment A, B, A
// read "B,A".
TEST_P(SalesOrderListTest, PrintingTheOrderReportCountsPrints)
{
    conn().execute(QStringLiteral("INSERT INTO SalesOrderPayments (sop_salID, sopMoney, sopModeOfPayment) VALUES "
                                  "('A1', 10, 'A'), ('A1', 5, 'B'), ('A1', 1, 'A')"));
    open();
    selectOrder(QStringLiteral("A1"));
    const QString pdf = dir_.file(QStringLiteral("order.pdf"));
    for (const bool printed : {false, true}) {
        SCOPED_TRACE(printed);
        ui::ScopedModalHandler handler([&](QWidget& window) {
            auto& preview = dynamic_cast<QPrintPreviewDialog&>(window);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            emit preview.paintRequested(&printer);
            return static_cast<int>(printed ? QDialog::Accepted : QDialog::Rejected);
        });
        click("printOrderButton");
        EXPECT_EQ(db::value::toInt64(orderValue(QStringLiteral("A1"), QStringLiteral("salDPrint"))), printed ? 1 : 0);
    }
    EXPECT_FALSE(db::value::isNull(orderValue(QStringLiteral("A1"), QStringLiteral("salDPrintDate"))));
    EXPECT_EQ(db::value::toInt64(grid("orderGrid").value(grid("orderGrid").currentRow(), QStringLiteral("salDPrint"))), 1);
    EXPECT_EQ(text("orderCodeBox"), QStringLiteral("A1"));
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString printedText = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(printedText.contains(QStringLiteral("B,A"))) << printedText.toStdString();
    EXPECT_TRUE(printedText.contains(QStringLiteral("A1"))) << printedText.toStdString();
}

KX_INSTANTIATE_BOTH_KINDS(SalesOrderListTest);

} // namespace
} // namespace kx::test
