// The users window "权限管理" on both kinds: what a user who is not admin
// may see and grant, the rights string, the rights template and the accounts
// that follow it, the reserved code, the bulk buttons and deleting.

#include "masterdata/MasterDataFixture.h"
#include "masterdata/StaffProfileForm1.h"

#include "data/Crypt.h"
#include "security/RightCodes.h"
#include "users/UserForm1.h"
#include "ui/Modal.h"
#include "widgets/PickerBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace kx::test {
namespace {

using users::TUserForm1;

const QString AskSave = QStringLiteral("确认保存数据吗?");

class UserFormTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        addStaff(QStringLiteral("S1"), QStringLiteral("组长"), QStringLiteral("00000000"), QStringLiteral(",TOP,00000000,S1,"));
        addStaff(QStringLiteral("S2"), QStringLiteral("组员"), QStringLiteral("S1"), QStringLiteral(",TOP,00000000,S1,S2,"));
        addStaff(QStringLiteral("X1"), QStringLiteral("外人"), QStringLiteral("00000000"), QStringLiteral(",TOP,00000000,X1,"));
    }

    void addAccount(const QString& code, const QString& rights, const QString& node, const QString& follows = {})
    {
        conn().execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode, lanName, lanSimpleName, lanElseVisit, "
                                      "lanRecordVisit, lanVisitSetup, lanClientElseVisit, lanPassword) "
                                      "VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                       {code, code + QStringLiteral("名"), code.toLower(), rights, node, follows,
                        CryptText(QStringLiteral("pw"), Encipher)});
    }
    void setTemplate(const QString& rights)
    {
        conn().execute(QStringLiteral("UPDATE Land SET lanClientElseVisit = ? WHERE lanBarbarismCode = 'admin'"), {rights});
    }
    QString land(const QString& code, const char* column)
    {
        return db::value::toText(
            conn().scalar(QStringLiteral("SELECT %1 FROM Land WHERE lanBarbarismCode = ?").arg(QLatin1String(column)), {code}));
    }

    void TearDown() override
    {
        window_.reset();
        MasterDataTest::TearDown();
    }

    TUserForm1& open()
    {
        window_.reset();
        window_ = std::make_unique<TUserForm1>();
        window_->show();
        settle();
        return *window_;
    }
    void settle() { fireTimer(*window_, "Timer1"); }
    void click(const char* name)
    {
        clickIn(*window_, name);
        settle();
    }
    widgets::DataGrid& grid() { return *child<widgets::DataGrid>(*window_, "accountGrid"); }
    void select(const QString& code)
    {
        const int row = static_cast<int>(gridColumn(grid(), QStringLiteral("lanBarbarismCode")).indexOf(code));
        ASSERT_GE(row, 0) << code.toStdString();
        grid().setCurrentRow(row);
        settle();
    }
    QCheckBox* right(const char* code) { return window_->rightBox(QLatin1String(code)); }
    void tick(std::initializer_list<const char*> codes, bool on = true)
    {
        for (const char* code : codes)
            right(code)->setChecked(on);
    }

    std::unique_ptr<TUserForm1> window_;
};

// A clerk holding E1 and E1B but not C1 adds an account of his subtree: the
// C1 box cannot be ticked, what he holds can; he sees only his subtree.
TEST_P(UserFormTest, NonAdminGrantsOnlyWhatHeHolds)
{
    addAccount(QStringLiteral("X1"), QStringLiteral(",A,"), QStringLiteral("X1"));
    loginAs(QStringLiteral("clerk"), QStringLiteral(",A,E,E1,E1B,C,"), QStringLiteral("S1"));
    open();
    EXPECT_TRUE(gridColumn(grid(), QStringLiteral("lanBarbarismCode")).isEmpty());
    EXPECT_FALSE(child<QPushButton>(*window_, "addButton")->isHidden());
    EXPECT_TRUE(child<QPushButton>(*window_, "modifyButton")->isHidden());

    click("addButton");
    EXPECT_FALSE(right("C1")->isEnabled());
    EXPECT_TRUE(right("E1B")->isEnabled());
    EXPECT_TRUE(right("C")->isEnabled());
    {
        ui::ScopedModalHandler picker(pressInPicker("RzButton2", QStringLiteral("S2")));
        child<widgets::PickerBox>(*window_, "highestNodeBox")->button()->click();
        child<widgets::PickerBox>(*window_, "nameBox")->button()->click();
    }
    EXPECT_EQ(child<QLineEdit>(*window_, "accountBox")->text(), QStringLiteral("S2"));
    tick({"E1B", "C"});
    // Quick select and the word boxes leave the disabled C1 alone.
    child<QCheckBox>(*window_, "quickBusiness")->setChecked(true);
    EXPECT_FALSE(right("C1")->isChecked());
    dialogs_->answer(true);
    click("saveButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{AskSave});
    EXPECT_EQ(land(QStringLiteral("S2"), "lanElseVisit"), QStringLiteral(",A,C,E1B,"));
    EXPECT_EQ(land(QStringLiteral("S2"), "lanRecordVisit"), QStringLiteral("S2"));
    EXPECT_EQ(gridColumn(grid(), QStringLiteral("lanBarbarismCode")), QStringList{QStringLiteral("S2")});
}

// Rights equal to the template mark an account "1", one box more "0";
// the admin row keeps the template itself.
TEST_P(UserFormTest, AccountsFollowTheTemplateWhenTheirRightsEqualIt)
{
    setTemplate(QStringLiteral(",A,B,B1,"));
    addAccount(QStringLiteral("S1"), QStringLiteral(",A,"), QStringLiteral("S1"), QStringLiteral("0"));
    open();
    struct Step {
        std::vector<const char*> on, off;
        const char* follows;
    };
    const Step steps[] = {{{"B", "B1"}, {}, "1"}, {{"B1A"}, {}, "0"}, {{}, {"B1A"}, "1"}};
    select(QStringLiteral("S1"));
    for (const Step& s : steps) {
        click("modifyButton");
        for (const char* code : s.on)
            tick({code});
        for (const char* code : s.off)
            tick({code}, false);
        dialogs_->answer(true);
        click("saveButton");
        EXPECT_EQ(land(QStringLiteral("S1"), "lanClientElseVisit"), QLatin1String(s.follows));
    }
    // The name saved is the staff member's.
    EXPECT_EQ(child<QLabel>(*window_, "templateLabel")->text(), QStringLiteral("\"组长\"权限:默认终端"));

    // Saving the admin row never marks it.
    select(QStringLiteral("admin"));
    click("modifyButton");
    tick({"D"});
    dialogs_->answer(true);
    click("saveButton");
    EXPECT_EQ(land(QStringLiteral("admin"), "lanClientElseVisit"), QStringLiteral(",A,B,B1,"));
}

// "保存为默认终端" on an account that does not follow makes it follow, every
// following account takes the new template, the others keep theirs.
TEST_P(UserFormTest, SavingTheTemplateReachesEveryFollower)
{
    setTemplate(QStringLiteral(",A,B,"));
    addAccount(QStringLiteral("S1"), QStringLiteral(",A,D,"), QStringLiteral("S1"), QStringLiteral("0"));
    addAccount(QStringLiteral("S2"), QStringLiteral(",A,B,"), QStringLiteral("S2"), QStringLiteral("1"));
    addAccount(QStringLiteral("X1"), QStringLiteral(",A,E,"), QStringLiteral("X1"), QStringLiteral("0"));
    open();
    select(QStringLiteral("S1"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("saveTemplateButton");
    EXPECT_EQ(dialogs_->texts().value(0), QStringLiteral("把当前\"权限相关\"保存为默认终端?"));
    EXPECT_EQ(land(QStringLiteral("admin"), "lanClientElseVisit"), QStringLiteral(",A,D,"));
    for (const char* code : {"S1", "S2"}) {
        EXPECT_EQ(land(QLatin1String(code), "lanElseVisit"), QStringLiteral(",A,D,")) << code;
        EXPECT_EQ(land(QLatin1String(code), "lanClientElseVisit"), QStringLiteral("1")) << code;
    }
    EXPECT_EQ(land(QStringLiteral("X1"), "lanElseVisit"), QStringLiteral(",A,E,"));

    // "定义为默认终端" gives X1 the template and marks every account anew.
    conn().execute(QStringLiteral("UPDATE Land SET lanElseVisit = ',A,' WHERE lanBarbarismCode = 'S2'"));
    select(QStringLiteral("X1"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("assignTemplateButton");
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("把默认终端赋给用户X1?"),
                                              QStringLiteral("您已成功把默认终端赋给用户X1!")}));
    EXPECT_EQ(land(QStringLiteral("X1"), "lanElseVisit"), QStringLiteral(",A,D,"));
    EXPECT_EQ(land(QStringLiteral("X1"), "lanClientElseVisit"), QStringLiteral("1"));
    EXPECT_EQ(land(QStringLiteral("S2"), "lanClientElseVisit"), QStringLiteral("0"));
    EXPECT_EQ(land(QStringLiteral("admin"), "lanClientElseVisit"), QStringLiteral(",A,D,"));

    // Neither works on the admin row or for another user.
    select(QStringLiteral("admin"));
    dialogs_->clear();
    click("assignTemplateButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("不能对超级用户进行此操作!")});
}

// The reserved staff code is refused; a code that exists is refused on
// adding; the three required boxes.
TEST_P(UserFormTest, SaveRefusals)
{
    addAccount(QStringLiteral("S1"), QStringLiteral(",A,"), QStringLiteral("S1"));
    open();
    struct Case {
        const char* code;
        const char* node;
        const char* shortName; // through the picker: the staff record's
        QStringList expected;
    };
    const Case cases[] = {
        {"00000000", "S1", "x", {QStringLiteral("系统保留用户\"00000000\",禁止添加!")}},
        {"S1", "S1", "x", {AskSave, QStringLiteral("该\"用户姓名\"所对应的代码已经存在,请重新输入!")}},
        {"S2", "", "x", {AskSave, QStringLiteral("请输入必填项目(天蓝色背景区域)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        click("addButton");
        {
            ui::ScopedModalHandler picker(pressInPicker("RzButton2", QLatin1String(c.code)));
            child<widgets::PickerBox>(*window_, "nameBox")->button()->click();
        }
        child<QLineEdit>(*window_, "accountBox")->setText(QLatin1String(c.code));
        child<widgets::PickerBox>(*window_, "highestNodeBox")->setCode(QLatin1String(c.node));
        dialogs_->clear();
        dialogs_->answer(true);
        click("saveButton");
        EXPECT_EQ(dialogs_->texts(), c.expected);
        EXPECT_TRUE(window_->editing());
        dialogs_->answer(true);
        click("cancelButton");
        EXPECT_FALSE(window_->editing());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Land")), 2);
}

// "禁止" and "允许" leave admin alone; "删除" refuses admin and takes the
// account's attachments with it.
TEST_P(UserFormTest, BulkAccessAndDeleting)
{
    addAccount(QStringLiteral("S1"), QStringLiteral(",A,"), QStringLiteral("S1"));
    conn().execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode) VALUES ('CRM_LAND', 'S1'), "
                                  "('CRM_LAND', 'S2'), ('CRM_STAFF', 'S1')"));
    open();
    dialogs_->answer(true);
    click("forbidButton");
    EXPECT_EQ(land(QStringLiteral("S1"), "lanVisitSetup"), QStringLiteral("0"));
    EXPECT_NE(land(QStringLiteral("admin"), "lanVisitSetup"), QStringLiteral("0"));
    dialogs_->answer(true);
    click("allowButton");
    EXPECT_EQ(land(QStringLiteral("S1"), "lanVisitSetup"), QStringLiteral("1"));

    select(QStringLiteral("admin"));
    dialogs_->clear();
    click("deleteButton");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("超级用户,禁止删除!")});
    select(QStringLiteral("S1"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("deleteButton");
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("确认删除记录吗?"), QStringLiteral("删除记录成功!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Land WHERE lanBarbarismCode = 'S1'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkTableName IN ('CRM_LAND', 'CRM_STAFF')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkCode = 'S1' AND bLinkTableName = 'CRM_LAND'")), 0);
}

// The word boxes tick every usable right whose caption holds the word; the
// rights string follows the table's order whatever the order of ticking.
TEST_P(UserFormTest, QuickSelectAndTheRightsString)
{
    open();
    click("addButton");
    child<QCheckBox>(*window_, "wordCost")->setChecked(true);
    QStringList ticked;
    for (const security::RightCode& r : security::rightCodes()) {
        if (window_->rightBox(r.code)->isChecked())
            ticked << r.code;
    }
    EXPECT_EQ(ticked, (QStringList{"A", "B3E", "C1I", "C1U", "C2I"}));
    tick({"E2A", "B"});
    EXPECT_EQ(window_->rightsFromBoxes(), QStringLiteral(",A,B,B3E,C1I,C1U,C2I,E2A,"));
    child<QCheckBox>(*window_, "selectAllCheck")->setChecked(true);
    child<QCheckBox>(*window_, "selectAllCheck")->setChecked(false);
    EXPECT_EQ(window_->rightsFromBoxes(), QStringLiteral(",A,"));
    // The kind decides which maintenance rights are offered at all.
    const bool embedded = kind() == db::Kind::Embedded;
    EXPECT_EQ(right("E3A")->isHidden(), !embedded);
    EXPECT_EQ(right("A4")->isHidden(), embedded);
}

KX_INSTANTIATE_BOTH_KINDS(UserFormTest);

} // namespace
} // namespace kx::test

namespace kx::security {
namespace {

// The table holds every right once, A first; a rights string lists codes
// in the table's order and a code is held only as a whole.
TEST(RightCodesTest, TableAndRightsStrings)
{
    QStringList codes;
    for (const RightCode& r : rightCodes())
        codes << r.code;
    EXPECT_EQ(codes.size(), 97);
    EXPECT_EQ(codes.removeDuplicates(), 0);
    EXPECT_EQ(codes.first(), alwaysGrantedRight());
    EXPECT_EQ(rightsString({QStringLiteral("E2A"), QStringLiteral("A"), QStringLiteral("B1"), QStringLiteral("nope")}),
              QStringLiteral(",A,B1,E2A,"));
    EXPECT_EQ(rightsString({}), QStringLiteral(","));
    const struct {
        const char* rights;
        const char* code;
        bool held;
    } cases[] = {{",A,B1A,", "B1", false}, {",A,B1A,", "B1A", true}, {",a,", "A", false}, {"A,B", "A", false}};
    for (const auto& c : cases)
        EXPECT_EQ(holdsRight(QLatin1String(c.rights), QLatin1String(c.code)), c.held) << c.rights << " " << c.code;
}

} // namespace
} // namespace kx::security
