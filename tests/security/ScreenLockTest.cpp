// The screen lock: the countdown, what locking and unlocking switch, the
// unlock dialog and the program's own idle clock.

#include "security/IdleTime.h"
#include "security/LockUnchainForm1.h"
#include "security/ScreenLock.h"

#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kx {
namespace {

using security::ScreenLock;

// Drives the screen lock by hand, without a running timer: the fixture owns the menu actions, the
// status bar, the panel and a settable idle time, and passes them to a ScreenLock. The lock takes
// its limit, user and rights from the global session and mirrors its state in lockState, 1 for
// open and 0 for locked. Tests therefore set the session first, then call tick() or lock(), and
// look at the actions, panel and bar before and after unlock(). The dialog test puts the unlock
// form on the same lock. The last test uses no fixture and replaces the clock behind the idle time
// instead. The helper here builds the expected panel text for the seconds left, which may be
// negative.
QString countdown(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" 秒后将自动锁定,解锁时需要输入登陆密码!");
}

// The menu items of the main window that the lock switches, a status bar
// and its panel 0, and an idle clock the test sets.
class ScreenLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is global and outlives the test, so a full copy is taken here and put back
        // in TearDown.
        saved_ = session();
        session().lockState = 1;
        session().autoLockSeconds = 10;
        session().userCode = QStringLiteral("zhang");
        session().rights = QStringLiteral(",A,B,C,D,E,");
        session().loginPassword = QStringLiteral("Secret");

        security::LockItems items;
        items.file = &file_;
        // The index ties each menu to a right: 0 to 3 stand for B, C, D and E, as the unlock cases
        // below show.
        for (size_t i = 0; i < groups_.size(); ++i)
            items.groups[i] = &groups_[i];
        items.upgrade = &upgrade_;
        items.about = &about_;
        items.lockNow = &lockNow_;
        items.calculator = &calculator_;
        items.music = &music_;
        items.lockSettings = &lockSettings_;
        items.unlock = &unlock_;
        // A QAction starts enabled, so the unlock item has to be disabled by hand to match an open
        // window.
        unlock_.setEnabled(false);
        // The bar is the parent and deletes the label, so the fixture must not.
        panel_ = new QLabel(&bar_);
        lock_ = std::make_unique<ScreenLock>(items, &bar_, panel_);
        // The lambda reads idleMs_ at the time of the call, so a test only has to change that
        // field before tick().
        lock_->setIdleSource([this] { return idleMs_; });
        // Taken before anything is locked; unlocking has to bring back exactly this colour.
        normalWindowColour_ = bar_.palette().color(QPalette::Window);
    }
    void TearDown() override { session() = saved_; }

    // What the lock disables besides the group menus.
    std::vector<QAction*> otherItems()
    {
        // The unlock item is missing on purpose, because it switches the opposite way. The groups
        // are apart because their state after unlocking depends on the user.
        return {&file_, &upgrade_, &about_, &lockNow_, &calculator_, &music_, &lockSettings_};
    }
    std::array<bool, 4> groupsEnabled() const
    {
        return {groups_[0].isEnabled(), groups_[1].isEnabled(), groups_[2].isEnabled(), groups_[3].isEnabled()};
    }
    // Both parts are needed: the palette colour fills the widget's background only when
    // autoFillBackground is on.
    bool barIsRed() const { return bar_.autoFillBackground() && bar_.palette().color(QPalette::Window) == Qt::red; }

    Session saved_;
    QAction file_, upgrade_, about_, lockNow_, calculator_, music_, lockSettings_, unlock_;
    std::array<QAction, 4> groups_;
    QStatusBar bar_;
    QLabel* panel_ = nullptr;
    // Declared after the actions, the bar and the panel, so it is destroyed before the objects it
    // was given pointers to.
    std::unique_ptr<ScreenLock> lock_;
    qint64 idleMs_ = 0;
    QColor normalWindowColour_;
};

TEST_F(ScreenLockTest, CountdownLocksOnlyOnTheExactSecond)
{
    struct Step {
        qint64 idleMs;
        QString panel; // after the tick
        bool locked;
    };
    struct Case {
        const char* name;
        int limit;
        std::vector<Step> steps;
    };
    const QString locked = ScreenLock::timeoutMessage();
    // The seconds left are the limit minus the whole idle seconds, and the lock falls only when
    // that is exactly 0. With a limit of 10, 9999 ms counts as 9 and leaves 1; 11000 ms leaves -1
    // and stays open. With a limit of -1 the result starts at -1 and only sinks, so it never meets
    // 0.
    const Case cases[] = {
        {"counts down to the limit and locks there", 10,
         {{0, countdown(10), false}, {1000, countdown(9), false}, {5000, countdown(5), false},
          {9000, countdown(1), false}, {10000, locked, true}}},
        {"milliseconds are cut to whole seconds", 10, {{9999, countdown(1), false}, {10000, locked, true}}},
        {"a tick that misses the second does not lock", 10,
         {{9000, countdown(1), false}, {11000, countdown(-1), false}, {30000, countdown(-20), false}}},
        {"new input starts the count again", 10,
         {{11000, countdown(-1), false}, {0, countdown(10), false}, {10000, locked, true}}},
        {"once locked the countdown stops", 10, {{10000, locked, true}, {11000, locked, true}, {0, locked, true}}},
        {"a limit of 0 locks at once", 0, {{0, locked, true}}},
        {"a negative limit never locks", -1, {{0, countdown(-1), false}, {1000, countdown(-2), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session().lockState = 1;
        session().autoLockSeconds = c.limit;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.idleMs);
            idleMs_ = s.idleMs;
            lock_->tick();
            EXPECT_EQ(panel_->text(), s.panel);
            EXPECT_EQ(lock_->isLocked(), s.locked);
            // lockState runs opposite to isLocked(): 0 means locked.
            EXPECT_EQ(session().lockState, s.locked ? 0 : 1);
        }
        // A lock left closed would stop the countdown of the next case, so every case ends open.
        lock_->unlock();
    }
}

TEST_F(ScreenLockTest, LockLeavesOnlyUnlockUsableAndTurnsTheBarRed)
{
    // All the items checked below start enabled and the unlock item disabled, so each result is
    // the effect of this call.
    lock_->lock(ScreenLock::manualMessage());

    EXPECT_EQ(session().lockState, 0);
    EXPECT_EQ(panel_->text(), QStringLiteral("已锁定,请到\"帮助\"里输入登陆密码解锁!"));
    EXPECT_TRUE(barIsRed());
    for (QAction* item : otherItems())
        EXPECT_FALSE(item->isEnabled());
    // The outer parentheses keep the macro from splitting its arguments at the commas of the
    // array.
    EXPECT_EQ(groupsEnabled(), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_TRUE(unlock_.isEnabled());
}

TEST_F(ScreenLockTest, UnlockGivesAdminTheGroupsAsTheyWereAndOthersTheirRights)
{
    struct Case {
        const char* user;
        const char* rights;
        std::array<bool, 4> beforeLock;
        std::array<bool, 4> afterUnlock;
    };
    // For admin the rights are ignored: ",B," with all groups off stays off. For others the
    // earlier state is ignored: ",B1,C2,D,E," opens only the last two groups, since B1 is not B.
    // In "B,C," the B has no comma before it, so only C counts.
    const Case cases[] = {
        {"admin", "", {true, false, true, false}, {true, false, true, false}},
        {"admin", "", {true, true, true, true}, {true, true, true, true}},
        {"admin", ",B,", {false, false, false, false}, {false, false, false, false}},
        {"zhang", ",B,D,", {false, false, false, false}, {true, false, true, false}},
        {"zhang", ",B,D,", {true, true, true, true}, {true, false, true, false}},
        {"zhang", ",B1,C2,D,E,", {true, true, true, true}, {false, false, true, true}},
        // Codes count only between commas.
        {"zhang", "B,C,", {true, true, true, true}, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.rights);
        session().userCode = QString::fromLatin1(c.user);
        session().rights = QString::fromLatin1(c.rights);
        // Must happen before lock(), which is the last moment at which admin's group states can
        // still be seen. Setting all four also wipes what the previous case left.
        for (size_t i = 0; i < groups_.size(); ++i)
            groups_[i].setEnabled(c.beforeLock[i]);

        lock_->lock(ScreenLock::manualMessage());
        lock_->unlock();

        EXPECT_EQ(groupsEnabled(), c.afterUnlock);
        for (QAction* item : otherItems())
            EXPECT_TRUE(item->isEnabled());
        EXPECT_FALSE(unlock_.isEnabled());
        EXPECT_EQ(session().lockState, 1);
        EXPECT_FALSE(barIsRed());
        // Not being red could come from the fill flag alone, so the palette colour is compared as
        // well.
        EXPECT_EQ(bar_.palette().color(QPalette::Window), normalWindowColour_);
    }
}

TEST_F(ScreenLockTest, UnlockDialogNeedsTheExactLoginPassword)
{
    const QString wrong = QStringLiteral("您输入的登陆密码不正确,点击\"确定\"以重新输入!");
    struct Case {
        const char* typed;
        const char* button;
        bool unlocked;
        // -1 means the dialog was neither accepted nor rejected and is still open.
        int result;
        bool message;
    };
    const Case cases[] = {
        {"Secret", "RzButton1", true, QDialog::Accepted, false},
        {"secret", "RzButton1", false, -1, true}, // passwords are case-sensitive
        {"", "RzButton1", false, -1, true},
        {"Secret ", "RzButton1", false, -1, true},
        {"Secret", "RzButton2", false, QDialog::Rejected, false}, // "取消"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.button);
        // Created anew in each round, so the message count below covers this case alone.
        ui::ScopedScriptedDialogs dialogs;
        lock_->lock(ScreenLock::manualMessage());
        TLockUnchainForm1 form(*lock_);
        // A new QDialog already has the result 0, which equals Rejected; -1 makes "not finished"
        // distinguishable from a cancel.
        form.setResult(-1);
        form.show();
        auto* box = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("界面解锁"));
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);

        EXPECT_EQ(!lock_->isLocked(), c.unlocked);
        EXPECT_EQ(unlock_.isEnabled(), !c.unlocked);
        EXPECT_EQ(form.result(), c.result);
        EXPECT_EQ(form.isVisible(), c.result == -1) << "a wrong password keeps the dialog open";
        // Comparing two const char pointers with == would compare addresses, hence the QByteArray.
        // The box is checked after right and wrong passwords, not after cancelling.
        if (QByteArray(c.button) == "RzButton1") {
            EXPECT_TRUE(box->text().isEmpty()) << "the box is cleared for the next try";
        }
        if (c.message) {
            // ASSERT leaves the test here, so last() is not called on an empty list.
            ASSERT_EQ(dialogs->shown().size(), 1u);
            EXPECT_EQ(dialogs->last().caption, QStringLiteral("提示框"));
            EXPECT_EQ(dialogs->last().text, wrong);
        } else {
            EXPECT_TRUE(dialogs->shown().empty());
        }
        // Refused and cancelled rounds leave the lock closed; opening it lets the next lock()
        // start from an open window.
        lock_->unlock();
    }
}

// The program's own idle clock, on a clock the test advances: exact values,
// whatever the load on the machine.
TEST(IdleTime, ProgramInputStartsTheIdleTimeAgain)
{
    qint64 now = 1'000'000;
    // The clock reads now by reference, so adding to now moves time on. The call returns the clock
    // it replaced, which is needed to restore it.
    security::IdleClock previous = security::setIdleClock([&now] { return now; });
    // Declared after now and previous, so it runs before they go out of scope and no clock is left
    // pointing at a dead variable.
    auto restore = qScopeGuard([&previous] { security::setIdleClock(std::move(previous)); });
    QLineEdit box;
    box.show();
    EXPECT_EQ(security::applicationIdleMilliseconds(), 0) << "idle since watching began";
    now += 300;
    EXPECT_EQ(security::applicationIdleMilliseconds(), 300);

    struct Case {
        const char* name;
        std::function<void()> act;
        bool isInput;
    };
    const Case cases[] = {
        {"key", [&] { QTest::keyClick(&box, Qt::Key_A); }, true},
        {"mouse click", [&] { QTest::mouseClick(&box, Qt::LeftButton); }, true},
        {"double click", [&] { QTest::mouseDClick(&box, Qt::LeftButton); }, true},
        {"mouse move", [&] { QTest::mouseMove(&box, QPoint(3, 3)); }, true},
        {"repaint", [&] { box.repaint(); }, false},
        {"text set by the program", [&] { box.setText(QStringLiteral("x")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Idle time carries over between cases. The key case starts at 300, drops to 0 and ends at
        // 250; the repaint case starts at 250 and ends at 500; the text case goes from 500 to 750.
        const qint64 before = security::applicationIdleMilliseconds();
        c.act();
        EXPECT_EQ(security::applicationIdleMilliseconds(), c.isInput ? 0 : before);
        now += 250;
        EXPECT_EQ(security::applicationIdleMilliseconds(), c.isInput ? 250 : before + 250);
    }

    // Without an X display (the tests' offscreen platform) the program's
    // own input is all the system idle time can go by.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // Makes the idle time clearly more than 0, so the equality below is not just two zeros.
        now += 300;
        EXPECT_EQ(security::systemIdleMilliseconds(), security::applicationIdleMilliseconds());
        QTest::keyClick(&box, Qt::Key_C);
        EXPECT_EQ(security::systemIdleMilliseconds(), 0);
    }
}

} // namespace
} // namespace kx
