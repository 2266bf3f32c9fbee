// The visit history window "访问历史", driven through its controls on both
// database kinds: what the user's scope lets him see, the history of the
// chosen account, deleted accounts, and the two deletions with their rights.

#include "security/VisitHistoryForm1.h"
#include "security/VisitRecorder.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "db/RowEditor.h"
#include "fakes/ScriptedDialogs.h"
#include "support/ProgramDatabase.h"
#include "support/QtPrinters.h"
#include "support/WindowDriver.h"
#include "widgets/DataGrid.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::gridColumn;

// Both rounds of visits in SetUp() are recorded under this one name, so an account's second visit
// gets number 2 and not a second 1.
const QString Table = QStringLiteral("订单管理系统");

// Three accounts, each the staff record of the same code: 0001 and 0011
// (under 0001) are the logged-in user's subtree, 0002 is not.
class VisitHistoryTest : public test::ProgramDbTest {
protected:
    // The base SetUp() has to come first: it saves the session that is changed below and creates
    // the database that the accounts and visits are written to.
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        // A FAIL() inside the base SetUp() only returns from that function. Without this check the
        // next lines would use a database that was never created.
        if (HasFatalFailure())
            return;
        session().DbKind = kind() == db::Kind::Embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL");
        // The form is given no connection when it is made, so the program's shared one is opened
        // on the same database that conn() writes to.
        db::mainConnection().open(database().params());
        addAccount(QStringLiteral("0001"), QStringLiteral("张一"), QStringLiteral(",TOP,00000000,0001,"), 5);
        addAccount(QStringLiteral("0011"), QStringLiteral("李四"), QStringLiteral(",TOP,00000000,0001,0011,"), 3);
        addAccount(QStringLiteral("0002"), QStringLiteral("王二"), QStringLiteral(",TOP,00000000,0002,"), 7);
        // By turns, so that each account's rows are not consecutive.
        for (int i = 0; i < 2; ++i) {
            // The inserts run 0001, 0011, 0002, 0001, 0011, 0002. Newest first, the visits of 0001
            // are therefore the fourth and the first, with other accounts' rows between them.
            for (const char* code : {"0001", "0011", "0002"})
                security::RecordVisit(conn(), QString::fromLatin1(code), Table, QStringLiteral("2024-03-01 08:30:00"),
                                      QStringLiteral("2024-03-01 17:45:10"));
        }
        session().userCode = QStringLiteral("0001");
        session().rights = QStringLiteral(",E2A,");
        // ",0001," occurs in the chains of 0001 and 0011 but not in ",TOP,00000000,0002,". The
        // commas on both sides keep a code from matching inside a longer one.
        session().userScope = QStringLiteral(",0001,");
    }

    // Writes two rows that share the code: the staff record carries the chain that decides who may
    // see the account, and the Land row carries the names and the login count. A test can delete
    // the second and leave the first.
    void addAccount(const QString& code, const QString& name, const QString& chain, int logins)
    {
        db::RowEditor staff(conn(), QStringLiteral("StaffFile"));
        staff.append();
        staff.setValue(QStringLiteral("staID"), code);
        staff.setValue(QStringLiteral("staName"), name);
        staff.setValue(QStringLiteral("AllLeaderVsSelfCode"), chain);
        staff.post();
        db::RowEditor land(conn(), QStringLiteral("Land"));
        land.append();
        land.setValue(QStringLiteral("lanBarbarismCode"), code);
        land.setValue(QStringLiteral("lanName"), name);
        land.setValue(QStringLiteral("lanSimpleName"), name.left(1));
        land.setValue(QStringLiteral("lanRecordVisit"), code);
        land.setValue(QStringLiteral("lanLandDegree"), logins);
        land.post();
    }

    // The VisitHistoryIDs of the given accounts (all when none), newest first.
    QStringList historyIds(const QStringList& codes = {})
    {
        // The ids are read straight from the table through conn() and filtered here, so the
        // expected values do not depend on the window's own scope or order.
        const db::ResultSet rs = conn().query(
            QStringLiteral("SELECT VisitHistoryID, visLandCode FROM VisitHistory ORDER BY VisitHistoryID DESC"));
        QStringList ids;
        for (int r = 0; r < rs.rowCount(); ++r) {
            if (codes.isEmpty() || codes.contains(db::value::toText(rs.valueAt(r, 1))))
                ids << db::value::toText(rs.valueAt(r, 0));
        }
        return ids;
    }

    // Opens the window as the menu does and lets the history follow the account grid.
    std::unique_ptr<TVisitHistoryForm1> openWindow()
    {
        // The history grid is filled by way of Timer1. fireTimer() first handles pending events,
        // then runs the timeout at once if the timer is active, so the caller gets a window with
        // both grids loaded.
        auto form = std::make_unique<TVisitHistoryForm1>();
        form->show();
        test::fireTimer(*form, "Timer1");
        return form;
    }
    // The grids are looked up by object name, so cxGrid1 and cxGrid2 must stay the names the form
    // gives its account and history grids.
    static widgets::DataGrid& accounts(QWidget& form) { return *test::child<widgets::DataGrid>(form, "cxGrid1"); }
    static widgets::DataGrid& visits(QWidget& form) { return *test::child<widgets::DataGrid>(form, "cxGrid2"); }

    // As a member it is in place before SetUp() and until after TearDown(). An answer has to be
    // queued before the click that asks for it, because click() runs the button's handler before
    // it returns.
    ui::ScopedScriptedDialogs dialogs_;
};

// Takes one window through three states: the first account chosen, the second chosen, and
// RzButton1 showing the visits of the whole scope at once.
TEST_P(VisitHistoryTest, ListsTheAccountsOfTheScopeAndTheChosenOnesHistoryNewestFirst)
{
    auto form = openWindow();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("访问历史"));
    widgets::DataGrid& grid = accounts(*form);
    EXPECT_EQ(gridColumn(grid, QStringLiteral("visLandCode")), (QStringList{"0001", "0011"}));
    EXPECT_EQ(gridColumn(grid, QStringLiteral("lanName")), (QStringList{"张一", "李四"}));
    // One login count per account, not one per history row.
    EXPECT_EQ(gridColumn(grid, QStringLiteral("lanLandDegree")), (QStringList{"5", "3"}));
    EXPECT_EQ(grid.footerText(QStringLiteral("visLandCode")), QStringLiteral("2"));
    // 5 + 3 = 8. Adding the count once for each of the two visits would give 16, and letting 0002
    // in would add its 7.
    EXPECT_EQ(grid.footerText(QStringLiteral("lanLandDegree")), QStringLiteral("8"));
    EXPECT_EQ(grid.currentRow(), 0);

    widgets::DataGrid& history = visits(*form);
    EXPECT_EQ(gridColumn(history, QStringLiteral("VisitHistoryID")), historyIds({"0001"}));
    // The visit with the higher number is the later one, so newest first reads 2, then 1.
    EXPECT_EQ(gridColumn(history, QStringLiteral("visVisitDegree")), (QStringList{"2", "1"}));
    EXPECT_EQ(gridColumn(history, QStringLiteral("visLandDate")).value(0), QStringLiteral("2024-03-01 08:30:00"));
    EXPECT_EQ(gridColumn(history, QStringLiteral("visExitDate")).value(0), QStringLiteral("2024-03-01 17:45:10"));
    EXPECT_EQ(gridColumn(history, QStringLiteral("lanSimpleName")).value(0), QStringLiteral("张"));
    EXPECT_EQ(history.footerText(QStringLiteral("VisitHistoryID")), QStringLiteral("2"));

    grid.setCurrentRow(1);
    test::fireTimer(*form, "Timer1");
    EXPECT_EQ(gridColumn(history, QStringLiteral("VisitHistoryID")), historyIds({"0011"}));

    test::clickIn(*form, "RzButton1");
    // Both accounts are merged in one descending order, which is the fifth, fourth, second and
    // first insert; the third and sixth belong to 0002 and stay out.
    EXPECT_EQ(gridColumn(history, QStringLiteral("VisitHistoryID")), historyIds({"0001", "0011"}));
    EXPECT_TRUE(dialogs_->shown().empty()) << dialogs_->texts().join(QLatin1Char('|')).toStdString();
    // The rest of the label changes with the clock, so only the fixed words and the first digits
    // of the year are compared.
    EXPECT_TRUE(test::child<QLabel>(*form, "clockLabel")->text().startsWith(QStringLiteral("主机时间: 20")));
}

// The deletion of all history is not limited to what the user sees.
TEST_P(VisitHistoryTest, DeleteAllRemovesEveryAccountsHistoryAfterOk)
{
    // All six visits are in this list, including the two of 0002, which the window does not show
    // to this user.
    const QStringList before = historyIds();
    auto form = openWindow();
    dialogs_->answer(false);
    test::clickIn(*form, "RzButton3");
    // Comparing the whole list of texts also proves that exactly one question was asked.
    ASSERT_EQ(dialogs_->texts(), QStringList{QStringLiteral("确认删除所有登陆信息吗?")});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("确认框"));
    EXPECT_EQ(historyIds(), before);

    dialogs_->answer(true);
    test::clickIn(*form, "RzButton3");
    test::fireTimer(*form, "Timer1");
    EXPECT_EQ(historyIds(), QStringList{});
    // The account grid lists accounts that have visits, so it empties here although the Land and
    // StaffFile rows are all still there.
    EXPECT_EQ(accounts(*form).rowCount(), 0);
    EXPECT_EQ(visits(*form).rowCount(), 0);
    EXPECT_TRUE(dialogs_->scriptDone());
}

TEST_P(VisitHistoryTest, DeleteCurrentRemovesOnlyTheChosenAccountsHistoryAfterOk)
{
    auto form = openWindow();
    // Row 1 is 0011. Choosing it instead of the row selected on opening shows that the deletion
    // follows the selection.
    accounts(*form).setCurrentRow(1);
    test::fireTimer(*form, "Timer1");
    const QString question = QStringLiteral("确认删除用户\"李四\"的所有登陆信息吗?");

    dialogs_->answer(false);
    test::clickIn(*form, "RzButton2");
    ASSERT_EQ(dialogs_->texts(), QStringList{question});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("确认框"));
    // Refusing the question leaves both visits in place.
    EXPECT_EQ(historyIds({"0011"}).size(), 2);

    dialogs_->answer(true);
    test::clickIn(*form, "RzButton2");
    test::fireTimer(*form, "Timer1");
    EXPECT_EQ(historyIds({"0011"}), QStringList{});
    EXPECT_EQ(historyIds({"0001"}).size(), 2);
    EXPECT_EQ(historyIds({"0002"}).size(), 2);
    // The account list is read again and starts at its first account.
    EXPECT_EQ(gridColumn(accounts(*form), QStringLiteral("visLandCode")), QStringList{"0001"});
    // With 0011 gone from the list, the selection is back on 0001 and the history has to follow it
    // there.
    EXPECT_EQ(gridColumn(visits(*form), QStringLiteral("VisitHistoryID")), historyIds({"0001"}));
    EXPECT_TRUE(dialogs_->scriptDone());
}

// Without its account row the history has no names and no staff chain,
// which every scope sees.
TEST_P(VisitHistoryTest, HistoryOfADeletedAccountStillListsWithEmptyNames)
{
    // Only the Land rows go; the staff records keep their chains. The chain is reached through the
    // account row, so even 0002, outside the scope until now, becomes visible.
    conn().execute(QStringLiteral("DELETE FROM Land WHERE lanBarbarismCode IN (?, ?)"),
                   {QStringLiteral("0011"), QStringLiteral("0002")});
    auto form = openWindow();
    widgets::DataGrid& grid = accounts(*form);
    // The accounts come in order of code. By first visit, 0011 would stand before 0002.
    EXPECT_EQ(gridColumn(grid, QStringLiteral("visLandCode")), (QStringList{"0001", "0002", "0011"}));
    EXPECT_EQ(gridColumn(grid, QStringLiteral("lanName")), (QStringList{"张一", "", ""}));

    grid.setCurrentRow(2);
    test::fireTimer(*form, "Timer1");
    widgets::DataGrid& history = visits(*form);
    EXPECT_EQ(gridColumn(history, QStringLiteral("VisitHistoryID")), historyIds({"0011"}));
    EXPECT_EQ(gridColumn(history, QStringLiteral("lanName")), (QStringList{"", ""}));
    EXPECT_EQ(gridColumn(history, QStringLiteral("visLandCode")), (QStringList{"0011", "0011"}));
}

TEST_P(VisitHistoryTest, OnlyAdminAndRightE2AMayDelete)
{
    struct Case {
        const char* user;
        const char* rights;
        bool mayDelete;
    };
    // The third case holds "E2A" inside "E2A1" and also has "E2", but no entry that is exactly
    // E2A, so a plain substring search would wrongly allow it. The first shows that admin needs no
    // right at all.
    const Case cases[] = {
        {"admin", "", true},
        {"0001", ",E2A,", true},
        {"0001", ",A,E2,E2A1,", false},
        {"0001", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.rights);
        session().userCode = QString::fromLatin1(c.user);
        session().rights = QString::fromLatin1(c.rights);
        auto form = openWindow();
        EXPECT_EQ(test::child<QPushButton>(*form, "RzButton2")->isVisible(), c.mayDelete);
        EXPECT_EQ(test::child<QPushButton>(*form, "RzButton3")->isVisible(), c.mayDelete);
        // isVisible() is false for every control of a window that is not shown. This button,
        // visible in each case, proves that the other two are hidden because of the rights.
        EXPECT_TRUE(test::child<QPushButton>(*form, "RzButton1")->isVisible());
    }
}

KX_INSTANTIATE_BOTH_KINDS(VisitHistoryTest);

} // namespace
} // namespace kx
