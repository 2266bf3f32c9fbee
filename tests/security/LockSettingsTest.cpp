// What the lock and the main window store: the auto-lock seconds of the
// lock settings dialog and the visit record, on both database kinds.

#include "security/LockSetForm1.h"
#include "security/VisitRecorder.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/QtPrinters.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kx {
namespace {

// The program's connection on a fresh database with two accounts.
class LockSettingsTest : public test::ProgramDbTest {
protected:
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function only, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure())
            return;
        // Opened on the same database that conn() works on, so what the program saves through its
        // own connection can be read back by the tests.
        db::mainConnection().open(database().params());
        zhangId_ = test::addLandAccount(conn(), QStringLiteral("zhang"), 60);
        lisiId_ = test::addLandAccount(conn(), QStringLiteral("lisi"), 30);
        // The session is made to agree with zhang's row, including the 60 seconds. lisi's 30
        // differs so that a write to the wrong row would show.
        session().userCode = QStringLiteral("zhang");
        session().landId = zhangId_;
        session().autoLockSeconds = 60;
    }

    // Reads the table and not the session, which lets a test check the two separately.
    qint64 storedTimeLock(qint64 landId)
    {
        return db::value::toInt64(
            conn().scalar(QStringLiteral("SELECT lanTimeLock FROM Land WHERE LandID = ?"), {landId}));
    }

    ui::ScopedScriptedDialogs dialogs_;
    qint64 zhangId_ = 0;
    qint64 lisiId_ = 0;
};

TEST_P(LockSettingsTest, SavesTenSecondsOrMoreOnlyForTheLoggedInUser)
{
    struct Case {
        const char* typed;
        const char* message;
        qint64 stored; // the user's lanTimeLock afterwards
    };
    // "0009" has four characters but the value 9 and is refused, so the limit applies to the
    // number and not to the length. 10 is the smallest value accepted.
    const Case cases[] = {
        {"9", "锁定等待不得小于10秒!", 60},
        {"0", "锁定等待不得小于10秒!", 60},
        {"0009", "锁定等待不得小于10秒!", 60},
        {"10", "已保存!", 10},
        {"3600", "已保存!", 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The row, the session and the messages all go back to their start. Otherwise the case
        // after "10" would open with 10 in the box instead of 60.
        conn().execute(QStringLiteral("UPDATE Land SET lanTimeLock = 60 WHERE LandID = ?"), {zhangId_});
        session().autoLockSeconds = 60;
        dialogs_->clear();

        TLockSetForm1 form;
        form.show();
        auto* box = form.findChild<QLineEdit*>(QStringLiteral("Edit2"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("锁定设置"));
        EXPECT_EQ(box->text(), QStringLiteral("60")) << "the box starts with the stored value";
        // Without clearing, the typed keys would join the 60 already there. Key clicks are used
        // because they pass through the box's input filter, as a user's typing does.
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("RzButton1")), Qt::LeftButton);

        // Fatal, because last() below needs a message to look at.
        ASSERT_EQ(dialogs_->shown().size(), 1u);
        EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
        EXPECT_EQ(dialogs_->last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(storedTimeLock(zhangId_), c.stored);
        // A refused value leaves both the row and the session at 60; an accepted one changes both,
        // so the new wait applies without another login.
        EXPECT_EQ(session().autoLockSeconds, c.stored);
        EXPECT_EQ(storedTimeLock(lisiId_), 30) << "another account's setting stays";
    }
}

TEST_P(LockSettingsTest, BoxTakesOnlyDigitsAndAnEmptyBoxStoresNothing)
{
    TLockSetForm1 form;
    form.show();
    auto* box = form.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    box->clear();
    // The letter, the hyphen and the space are dropped, which leaves 1234. Backspace then removes
    // the 4, showing that the filter lets editing keys through.
    QTest::keyClicks(box, QStringLiteral("1a2-3 4"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("123"));

    // Not a number: the error goes to the application's handler.
    box->clear();
    // Called directly rather than by a click, so that the exception reaches the assertion without
    // passing through Qt's event delivery.
    EXPECT_THROW(form.RzButton1Click(), std::exception);
    EXPECT_EQ(storedTimeLock(zhangId_), 60);
    EXPECT_EQ(session().autoLockSeconds, 60);
    EXPECT_TRUE(dialogs_->shown().empty());

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("RzButton2")), Qt::LeftButton); // "退出"
    EXPECT_FALSE(form.isVisible());
}

TEST_P(LockSettingsTest, VisitsAreNumberedPerAccountAndName)
{
    const QString program = QStringLiteral("订单管理系统");
    struct Visit {
        const char* user;
        QString table;
        qint64 degree;
    };
    // The number counts earlier visits with the same account and the same name. The fourth row
    // starts again at 1 because its name is new, and the fifth continues zhang's first series with
    // 3. The apostrophe in the fourth name would break a statement that pasted the text in
    // unquoted.
    const Visit visits[] = {
        {"zhang", program, 1},
        {"zhang", program, 2},
        {"lisi", program, 1},
        {"zhang", QStringLiteral("其他'名称"), 1},
        {"zhang", program, 3},
    };
    // Serves as the expected row count and as the day of the month: visit 4 is stamped 2024-03-04.
    // The pattern has a fixed 0 before the day, so it holds for up to nine visits.
    int n = 0;
    for (const Visit& v : visits) {
        SCOPED_TRACE(++n);
        session().userCode = QString::fromLatin1(v.user);
        const QString login = QStringLiteral("2024-03-0%1 08:30:00").arg(n);
        const QString exit = QStringLiteral("2024-03-0%1 17:45:10").arg(n);
        security::RecordVisit(v.table, login, exit);

        // The highest ID comes first, so first() lands on the visit just recorded. The row count
        // shows that each call adds exactly one row.
        db::ResultSet row = conn().query(QStringLiteral("SELECT * FROM VisitHistory ORDER BY VisitHistoryID DESC"));
        ASSERT_EQ(row.rowCount(), n);
        row.first();
        EXPECT_EQ(row["visLandCode"].toString(), session().userCode);
        EXPECT_EQ(row["visTableName"].toString(), v.table);
        // The first 19 characters are the date and time down to the second; anything a database
        // kind appends after them is left out of the comparison.
        EXPECT_EQ(row["visLandDate"].toString().left(19), login);
        EXPECT_EQ(row["visExitDate"].toString().left(19), exit);
        EXPECT_EQ(row["visVisitDegree"].toInt64(), v.degree);
    }
}

// A TEST_P body runs only once its suite is instantiated; this line makes the tests above run on
// both database kinds.
KX_INSTANTIATE_BOTH_KINDS(LockSettingsTest);

} // namespace
} // namespace kx
