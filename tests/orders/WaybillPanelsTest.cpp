// The sales order window's waybill panels on both kinds: the recipient
// panel follows the order and writes back to the customer and the order,
// never the name; the sender panel lives in the settings file; the
// variables the templates name.

#include "SalesOrderFixture.h"

#include "data/IniFile.h"

namespace kx::test {
namespace {

class WaybillPanelsTest : public SalesOrderTest {
protected:
    // The rows are in place before a test calls open(), so the window finds them when it loads.
    // The customer comes before the order that refers to it.
    void SetUp() override
    {
        SalesOrderTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("浙江"),
                    QStringLiteral("杭州"));
        conn().execute(QStringLiteral("UPDATE CustomerFile SET cusMobileTelephone = '13800000000'"));
        addOrder(QStringLiteral("A1"), QStringLiteral("C1"));
        // The destination is stored with the order and not with the customer, which is why saving
        // the panel has to write to two tables.
        conn().execute(QStringLiteral("UPDATE SalesOrder SET salGoodsSentTo = '浙江 杭州'"));
    }
    QVariant customerValue(const char* column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text. Callers pass
        // literals only.
        return conn().scalar(QStringLiteral("SELECT %1 FROM CustomerFile WHERE cusID = 'C1'").arg(QLatin1String(column)));
    }
    // An unknown name and a known one without a value can both give an empty text. Pass known
    // where the difference matters.
    QString variable(const char* name, bool* known = nullptr)
    {
        bool k = false;
        const QString value = window_->waybillVariable(QLatin1String(name), k);
        if (known)
            *known = k;
        return value;
    }
};

TEST_P(WaybillPanelsTest, RecipientPanelWritesBackEverythingButTheName)
{
    open();
    EXPECT_EQ(text("recipientName"), QStringLiteral("张三"));
    EXPECT_EQ(text("recipientMobile"), QStringLiteral("13800000000"));
    EXPECT_EQ(text("recipientSentTo"), QStringLiteral("浙江 杭州"));
    // The fields are locked until "recipientModify" is clicked, and saving locks them again.
    EXPECT_FALSE(child<QLineEdit>(*window_, "recipientMobile")->isEnabled());
    click("recipientModify");
    EXPECT_TRUE(child<QLineEdit>(*window_, "recipientMobile")->isEnabled());
    // The panel accepts a new name while being edited, but saving drops it: the message, the
    // customer's row and the panel all show 张三 afterwards.
    type("recipientName", QStringLiteral("改名"));
    type("recipientMobile", QStringLiteral("13900000000"));
    type("recipientCounty", QStringLiteral("西湖区"));
    type("recipientSentTo", QStringLiteral("浙江 宁波"));
    // The answer to the question that saving asks, queued before the click.
    dialogs_->answer(true);
    click("recipientSave");
    // Only the last text is compared, because the question came before this message.
    EXPECT_EQ(dialogs_->texts().last(), QStringLiteral("已成功更新客户\"张三\"的档案及本订单的\"产品发往\"!"));
    EXPECT_EQ(db::value::toText(customerValue("cusName")), QStringLiteral("张三"));
    EXPECT_EQ(db::value::toText(customerValue("cusMobileTelephone")), QStringLiteral("13900000000"));
    EXPECT_EQ(db::value::toText(customerValue("cusCounty")), QStringLiteral("西湖区"));
    // This one field goes to the order, while the mobile number and the county above go to the
    // customer.
    EXPECT_EQ(db::value::toText(orderValue(QStringLiteral("A1"), QStringLiteral("salGoodsSentTo"))), QStringLiteral("浙江 宁波"));
    // Read-only again, showing what is stored.
    EXPECT_FALSE(child<QLineEdit>(*window_, "recipientMobile")->isEnabled());
    EXPECT_EQ(text("recipientName"), QStringLiteral("张三"));
    // "放弃" and a cancelled question write nothing.
    click("recipientModify");
    type("recipientMobile", QStringLiteral("000"));
    dialogs_->answer(false);
    click("recipientSave");
    click("recipientModify");
    type("recipientMobile", QStringLiteral("111"));
    click("recipientCancel");
    // Still the number from the first save, so neither 000 nor 111 reached the table.
    EXPECT_EQ(db::value::toText(customerValue("cusMobileTelephone")), QStringLiteral("13900000000"));
    EXPECT_EQ(text("recipientMobile"), QStringLiteral("13900000000"));
}

TEST_P(WaybillPanelsTest, SenderDataSurvivesReopeningTheWindow)
{
    open();
    click("senderModify");
    type("senderName", QStringLiteral("凯迅茶具"));
    type("senderOrigin", QStringLiteral("景德镇"));
    dialogs_->answer(true);
    click("senderSave");
    EXPECT_FALSE(child<QLineEdit>(*window_, "senderName")->isEnabled());
    click("senderModify");
    type("senderName", QStringLiteral("不存"));
    // Cancelling brings back the name saved before, not an empty field.
    click("senderCancel");
    EXPECT_EQ(text("senderName"), QStringLiteral("凯迅茶具"));
    // A new window has nothing left from the old one's fields, so the values below must have been
    // read from storage.
    open();
    EXPECT_EQ(text("senderName"), QStringLiteral("凯迅茶具"));
    EXPECT_EQ(text("senderOrigin"), QStringLiteral("景德镇"));
    // Reads the settings file directly, fixing the section and key under which the name is kept.
    EXPECT_EQ(IniReadString(session().settingsPath, QStringLiteral("Self"), QStringLiteral("寄件人")), QStringLiteral("凯迅茶具"));
}

TEST_P(WaybillPanelsTest, VariablesAnswerFromThePanels)
{
    open();
    // Typed but not saved anywhere: the variable has to read the box as it stands.
    type("contentsBox", QStringLiteral("茶具"));
    bool known = false;
    EXPECT_EQ(variable("S01"), QStringLiteral("张三"));
    EXPECT_EQ(variable("S09"), QStringLiteral("浙江 杭州"));
    EXPECT_EQ(variable("FA"), QStringLiteral("A1"));
    EXPECT_EQ(variable("FB"), QStringLiteral("茶具"));
    EXPECT_EQ(variable("FC"), QStringLiteral("1"));
    EXPECT_EQ(variable("FD"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // S10 is a valid name without content, so a template using it prints nothing there and is not
    // treated as wrong.
    EXPECT_EQ(variable("S10", &known), QString());
    EXPECT_TRUE(known);
    variable("XYZ", &known);
    EXPECT_FALSE(known);
}

// Choosing a customer in a new order shows that customer as recipient.
TEST_P(WaybillPanelsTest, ChoosingACustomerFillsTheRecipient)
{
    // Added before the window opens, so the chooser can offer it.
    addCustomer(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"), QStringLiteral("江苏"),
                QStringLiteral("南京"));
    open();
    click("orderAdd");
    // A new order starts with an empty panel. The customer of the order shown before must not
    // linger.
    EXPECT_EQ(text("recipientName"), QString());
    choose("customerChooser", QStringLiteral("C2,李四"));
    EXPECT_EQ(text("recipientName"), QStringLiteral("李四"));
    EXPECT_EQ(text("recipientProvince"), QStringLiteral("江苏"));
    // Choosing a customer fills in the customer's data only, and the order code stays empty.
    EXPECT_EQ(text("recipientOrderCode"), QString());
}

// Tests written with TEST_P run only when instantiated. This line runs each of them for both kinds
// of order window.
KX_INSTANTIATE_BOTH_KINDS(WaybillPanelsTest);

} // namespace
} // namespace kx::test
