// The four pickers and the caller protocol of a picker box.

#include "MasterDataFixture.h"

#include "masterdata/CustomerProfileForm1.h"
#include "masterdata/Pickers.h"
#include "masterdata/ProductProfileForm1.h"
#include "masterdata/StaffProfileForm1.h"
#include "masterdata/SupplierProfileForm1.h"
#include "ui/Modal.h"
#include "widgets/DataGrid.h"
#include "widgets/PickerBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kx::test {
namespace {

using masterdata::PickerKind;

// Reads one field of the picker's grid in row order. The pickers opened in these tests all name
// their grid cxGrid1, so one helper serves them.
QStringList column(QWidget& picker, const char* field)
{
    return gridColumn(*child<widgets::DataGrid>(picker, "cxGrid1"), QString::fromLatin1(field));
}

// Clicks a picker button by object name. In these pickers RzButton1 searches, RzButton2 is OK,
// RzButton3 returns empty and RzButton4 cancels. QPushButton::click does nothing on a disabled
// button, so a wrongly disabled one shows up as a failed check later on.
void press(QWidget& picker, const char* button)
{
    child<QPushButton>(picker, button)->click();
}

class PickerTest : public MasterDataTest {
protected:
    // Runs the caller protocol on a box holding (code, name); `answer`
    // drives the picker. Returns what the picker answered (nothing when it
    // did not open).
    masterdata::PickerResult pick(PickerKind kind, const std::function<void(QDialog&)>& answer)
    {
        // Declared outside the handler because the picker is reachable only while pickInto runs.
        // It stays default-constructed when the handler is not called.
        masterdata::PickerResult result;
        // The handler has to be in place before pickInto, because the picker opens inside that
        // call and the handler stands in for the user.
        ui::ScopedModalHandler handler([&](QWidget& window) {
            // A reference cast throws when the modal window is not a TProfileForm, so another
            // window cannot be taken for a picker.
            auto& dialog = dynamic_cast<masterdata::TProfileForm&>(window);
            // The callback goes first: its button press settles both answer() and result(), which
            // are read afterwards.
            answer(dialog);
            result = dialog.answer();
            return dialog.result();
        });
        masterdata::pickInto(box_, kind);
        return result;
    }
    // Sets both halves of the box directly, so a test can tell an untouched box from one the
    // picker has written.
    void boxHolds(const QString& code, const QString& name)
    {
        box_.setCode(code);
        box_.setText(name);
    }

    widgets::PickerBox box_;
};

// Runs the three ways out of a picker against the same starting box. The box is refilled in each
// round because "return empty" leaves it blank, and the cursor check needs S2 in it.
TEST_P(PickerTest, CancelKeepsReturnEmptyEmptiesOkChooses)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    addStaff(QStringLiteral("S2"), QStringLiteral("李四"));
    struct Case {
        const char* name;
        const char* button;
        const char* code; // expected afterwards
        const char* text;
        masterdata::PickerResult::Kind answer;
    };
    using Answer = masterdata::PickerResult::Kind;
    masterdata::PickerResult last;
    // Cancel and OK both end with S2 in the box, so only the answer's kind tells them apart. The
    // "ok" case must stay last, since the check after the loop reads the record it leaves behind.
    for (const Case c : {Case{"cancel", "RzButton4", "S2", "李四", Answer::Nothing},
                         Case{"return empty", "RzButton3", "", "", Answer::ReturnEmpty},
                         Case{"ok", "RzButton2", "S2", "李四", Answer::Chosen}}) {
        SCOPED_TRACE(c.name);
        boxHolds(QStringLiteral("S2"), QStringLiteral("李四"));
        last = pick(PickerKind::Staff, [&](QDialog& picker) {
            // The cursor starts on the caller's code.
            auto* grid = child<widgets::DataGrid>(picker, "cxGrid1");
            // QStringList::value gives an empty string for a row out of range, so a grid without a
            // current row fails this comparison instead of crashing.
            EXPECT_EQ(column(picker, "staID").value(grid->currentRow()), QStringLiteral("S2"));
            press(picker, c.button);
        });
        EXPECT_EQ(box_.code(), QString::fromUtf8(c.code));
        EXPECT_EQ(box_.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(last.kind, c.answer);
    }
    // The text written into the box for staff is the record's abbreviation, the same value the
    // "ok" case found in box_.text().
    EXPECT_EQ(last.record.abbreviation, QStringLiteral("李四"));

    // A read-only box never opens the picker.
    box_.setReadOnly(true);
    bool opened = false;
    pick(PickerKind::Staff, [&](QDialog&) { opened = true; });
    EXPECT_FALSE(opened);
}

// Pressing OK on an empty list has no row to choose from. The answer must then not count as
// chosen, and the box keeps S1 and its name.
TEST_P(PickerTest, SearchWithoutMatchThenOkReturnsNothing)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("zhang"));
    boxHolds(QStringLiteral("S1"), QStringLiteral("zhang"));
    const masterdata::PickerResult answer = pick(PickerKind::Staff, [&](QDialog& picker) {
        child<QLineEdit>(picker, "RzEdit1")->setText(QStringLiteral("nobody"));
        press(picker, "RzButton1");
        EXPECT_TRUE(column(picker, "staID").isEmpty());
        press(picker, "RzButton2");
    });
    EXPECT_FALSE(answer.chosen());
    EXPECT_EQ(box_.code(), QStringLiteral("S1"));
    EXPECT_EQ(box_.text(), QStringLiteral("zhang"));
}

// A staff member is visible when the user's node appears between commas in its path, or when it
// has no path yet. The list must obey this on opening, after a search and after the search is
// undone.
TEST_P(PickerTest, StaffPickerShowsTheUsersSubtreeOnly)
{
    addStaff(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("TOP"), QStringLiteral(",TOP,A,"));
    addStaff(QStringLiteral("A1"), QStringLiteral("甲一"), QStringLiteral("A"), QStringLiteral(",TOP,A,A1,"));
    addStaff(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("TOP"), QStringLiteral(",TOP,B,"));
    // AA begins with the same letter as node A, but ",TOP,AA," does not contain ",A,". It would
    // slip into A's list if codes were matched without their commas.
    addStaff(QStringLiteral("AA"), QStringLiteral("丙"), QStringLiteral("TOP"), QStringLiteral(",TOP,AA,"));
    // N is added without a path, so it is expected in both cases below, whichever node the user
    // has.
    addStaff(QStringLiteral("N"), QStringLiteral("新"), QStringLiteral("A"));
    struct Case {
        const char* node;
        QStringList codes;
    };
    // For node A, the paths of A and A1 contain ",A," and N has none, giving A, A1, N. For
    // 00000000 no path added here matches, which leaves that record itself and N.
    for (const Case& c : {Case{"A", {"A", "A1", "N"}}, Case{"00000000", {"00000000", "N"}}}) {
        SCOPED_TRACE(c.node);
        // The login must come before the picker is built, because the list is checked right after
        // construction without pressing search.
        loginAs(QStringLiteral("someone"), QString(), QString::fromLatin1(c.node));
        TStaffProfileForm1 picker;
        EXPECT_EQ(column(picker, "staID"), c.codes);
        // 乙 is the name of B, which exists but lies outside both users' subtrees, so finding it
        // would mean the search had dropped the visibility condition.
        child<QLineEdit>(picker, "RzEdit1")->setText(QStringLiteral("乙"));
        press(picker, "RzButton1");
        EXPECT_TRUE(column(picker, "staID").isEmpty()) << "the search keeps the visibility";
        // A double click in the search box brings back the complete visible list without another
        // press of the search button.
        QTest::mouseDClick(child<QLineEdit>(picker, "RzEdit1"), Qt::LeftButton);
        EXPECT_EQ(column(picker, "staID"), c.codes);
    }
}

TEST_P(PickerTest, QuickAddedCustomerComesFirstWithItsOwner)
{
    addStaff(QStringLiteral("clerk"), QStringLiteral("店员"));
    // C1 is here before the quick adds, so "comes first" has something to be ahead of. It also
    // serves as the taken code in the refusals below.
    conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName) VALUES ('C1', '老客户')"));
    struct Case {
        const char* user;
        const char* rights;
        const char* code;
        QVariant owner;
    };
    // The owner comes from the logged-in user: admin gives 00000000, clerk has a staff record and
    // gives its own code, and nostaff has none, so the column must be NULL.
    for (const Case& c : {Case{"admin", "", "N1", QStringLiteral("00000000")},
                          Case{"clerk", ",B2B,", "N2", QStringLiteral("clerk")},
                          Case{"nostaff", ",B2B,", "N3", QVariant()}}) {
        SCOPED_TRACE(c.user);
        loginAs(QString::fromLatin1(c.user), QString::fromLatin1(c.rights), QStringLiteral("00000000"));
        {
            TCustomerProfileForm1 picker;
            // The picker is never shown, so isVisible() would be false whatever the rights.
            // isVisibleTo asks whether the box would appear if its picker were shown.
            EXPECT_TRUE(child<QGroupBox>(picker, "RzGroupBox1")->isVisibleTo(&picker));
            child<QLineEdit>(picker, "RzEdit2")->setText(QString::fromLatin1(c.code));
            child<QLineEdit>(picker, "RzEdit3")->setText(QStringLiteral("新客户"));
            child<QLineEdit>(picker, "RzEdit4")->setText(QStringLiteral("别名"));
            press(picker, "RzButton5");
            EXPECT_TRUE(dialogs_->texts().isEmpty());
            // After a successful add the code box is emptied and the label shows the code just
            // added.
            EXPECT_EQ(child<QLineEdit>(picker, "RzEdit2")->text(), QString());
            EXPECT_EQ(child<QLabel>(picker, "RzLabel7")->text(), QString::fromLatin1(c.code));
        }
        const QVariant owner = conn().scalar(QStringLiteral("SELECT cus_staID FROM CustomerFile WHERE cusID = ?"),
                                             {QString::fromLatin1(c.code)});
        EXPECT_EQ(db::value::toText(owner), db::value::toText(c.owner));
        // Checked apart from the text, because comparing texts alone might not tell a NULL owner
        // from an empty string.
        EXPECT_EQ(db::value::isNull(owner), !c.owner.isValid());
        // A second picker built after the first is gone must read the customer from the database.
        // In the first round N1 stands ahead of C1, so the order is not ascending by code.
        TCustomerProfileForm1 next;
        EXPECT_EQ(column(next, "cusID").value(0), QString::fromLatin1(c.code));
    }

    // Refusals; without B2B the box is not there.
    TCustomerProfileForm1 picker;
    struct Refusal {
        const char* code;
        const char* name;
        const char* message;
    };
    // The name " " counts as missing, so required boxes are judged without their blanks. C1 is
    // filled in completely but already taken, which gives the other message.
    for (const Refusal r : {Refusal{"", "某", "客户代码与客户姓名均为必填项目!"}, Refusal{"N9", " ", "客户代码与客户姓名均为必填项目!"},
                            Refusal{"C1", "某", "该客户代码已经存在,请重新输入代码!"}}) {
        dialogs_->clear();
        child<QLineEdit>(picker, "RzEdit2")->setText(QString::fromUtf8(r.code));
        child<QLineEdit>(picker, "RzEdit3")->setText(QString::fromUtf8(r.name));
        press(picker, "RzButton5");
        EXPECT_EQ(dialogs_->texts(), QStringList{QString::fromUtf8(r.message)});
    }
    // ",B2," is only the beginning of B2B. Rights are compared as whole entries between commas, so
    // it must not open the quick-add box.
    loginAs(QStringLiteral("clerk"), QStringLiteral(",B2,"), QStringLiteral("00000000"));
    TCustomerProfileForm1 without;
    EXPECT_FALSE(child<QGroupBox>(without, "RzGroupBox1")->isVisibleTo(&without));
}

TEST_P(PickerTest, CustomerPickerSearchesAsYouTypeAndFillsSlots)
{
    conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName, cusNameAbbreviation, cus_staID) VALUES "
                                  "('C1', '张', 'zh', '00000000'), ('C2', '李', 'li', NULL)"));
    TCustomerProfileForm1 picker;
    // C2 was inserted after C1 and is listed first, so the newest customer leads here too.
    EXPECT_EQ(column(picker, "cusID"), (QStringList{QStringLiteral("C2"), QStringLiteral("C1")}));
    // Row 1 is C1, whose owner is 00000000. C2 has no owner and must still be listed, so a missing
    // owner may not drop a customer from the list.
    EXPECT_EQ(column(picker, "staName").value(1), QStringLiteral("00000000"));
    // Setting the text is enough to filter, with no button pressed. "Z" finds C1 through its
    // abbreviation "zh", so case is ignored and the abbreviation is searched.
    child<QLineEdit>(picker, "RzEdit1")->setText(QStringLiteral("Z"));
    EXPECT_EQ(column(picker, "cusID"), QStringList{QStringLiteral("C1")});
    press(picker, "RzButton2");
    EXPECT_TRUE(picker.answer().chosen());
    EXPECT_EQ(picker.answer().record.code, QStringLiteral("C1"));
    EXPECT_EQ(picker.answer().record.name, QStringLiteral("张"));
}

TEST_P(PickerTest, ProductPriceColumnFollowsTheOrderKind)
{
    conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proCosts) VALUES ('P1', '杯', 12.5)"));
    using masterdata::OrderKind;
    struct Case {
        const char* user;
        const char* rights;
        OrderKind kind;
        bool shown;
    };
    // C1I opens the price on a sales order and C2I on a purchase order, and neither counts for the
    // other kind. Admin needs no right, and with OrderKind::None the price shows even for a user
    // without rights.
    for (const Case c : {Case{"admin", "", OrderKind::SalesOrder, true}, Case{"u", ",C1I,", OrderKind::SalesOrder, true},
                         Case{"u", ",C2I,", OrderKind::SalesOrder, false}, Case{"u", ",C2I,", OrderKind::PurchaseOrder, true},
                         Case{"u", ",C1I,", OrderKind::PurchaseOrder, false}, Case{"u", "", OrderKind::None, true}}) {
        // The kind is part of the trace because the same user and rights occur twice with
        // different order kinds.
        SCOPED_TRACE(std::string(c.user) + c.rights + std::to_string(static_cast<int>(c.kind)));
        loginAs(QString::fromLatin1(c.user), QString::fromLatin1(c.rights), QStringLiteral("00000000"));
        TProductProfileForm1 picker(nullptr, c.kind);
        auto* grid = child<widgets::DataGrid>(picker, "cxGrid1");
        const int price = columnIndex(*grid, QStringLiteral("proCosts"));
        EXPECT_EQ(!grid->isColumnHidden(price), c.shown);
    }
    // "确定" answers the product's code, name and price.
    TProductProfileForm1 picker;
    // No row is selected first: OK answers with the row the picker starts on, here the single
    // product P1.
    press(picker, "RzButton2");
    EXPECT_EQ(picker.answer().record.code, QStringLiteral("P1"));
    EXPECT_EQ(picker.answer().record.name, QStringLiteral("杯"));
    // Compared as Currency rather than as a floating-point number, so the price must match
    // exactly.
    EXPECT_EQ(picker.answer().record.price, Currency::parse(QStringLiteral("12.5")).value());
}

TEST_P(PickerTest, SupplierPickerFillsItsSlots)
{
    conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName, supCompany) VALUES ('P1', '王', '某厂')"));
    // Starts from an empty box, so there is no code to place the cursor on and OK must still be
    // able to choose the single supplier.
    boxHolds(QString(), QString());
    pick(PickerKind::Supplier, [](QDialog& picker) {
        EXPECT_EQ(column(picker, "supCompany"), QStringList{QStringLiteral("某厂")});
        press(picker, "RzButton2");
    });
    EXPECT_EQ(box_.code(), QStringLiteral("P1"));
    // The box takes the supplier's name, not the company that the grid check above reads.
    EXPECT_EQ(box_.text(), QStringLiteral("王"));
}

// TEST_P only defines test patterns. Without this line none of the tests above would run, and with
// it each runs once per database kind.
KX_INSTANTIATE_BOTH_KINDS(PickerTest);

} // namespace
} // namespace kx::test
