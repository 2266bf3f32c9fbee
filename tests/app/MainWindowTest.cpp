// The main window: its menu, rights and kind-dependent items, the status
// bar, the lock through the real menu, the scratch folders, the programs it
// starts, and what its close handler stores on both database kinds.

#include "app/Form1.h"

#include "app/EntryPoints.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/DataModule1.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "maintenance/VersionCheck.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/TempDir.h"
#include "ui/Modal.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kx {
namespace {

// Every menu entry with a right code, and those without one.
const QStringList CodedItems = {"N2",  "N3",  "N4",  "N42", "N44", "N10", "N11", "N13", "N16", "N17", "N20",
                                "N65", "N22", "N31", "N18", "N19", "N21", "N24", "N32", "N33", "N48", "N60"};
// N41 is in neither list: it is off until the window is locked, so the rights test checks it on
// its own.
const QStringList FreeItems = {"N1", "N7", "N9", "N34", "N39", "N14", "N6", "N35", "N36", "N40", "N43"};

// A session and a program folder for one main window; the window is shown
// as start-up shows it, with a scripted idle clock and program starter.
class MainWindowTest : public ::testing::Test {
protected:
    // session() is shared by the whole process, so the copy is taken before the first change and
    // TearDown puts it back. The ten seconds of autoLockSeconds are the number the countdown test
    // counts down from.
    void SetUp() override
    {
        saved_ = session();
        session().AppDir = dir_.path() + QLatin1Char('/');
        session().DbKind = QStringLiteral("SQL"); // every item visible
        session().userCode = QStringLiteral("zhang");
        session().rights = QStringLiteral(",A,");
        session().loginPassword = QStringLiteral("pw");
        session().autoLockSeconds = 10;
    }
    // The window goes first, so it never runs on session values other than those of its own test.
    void TearDown() override
    {
        form_.reset();
        session() = saved_;
    }

    // Can be called several times in one test. The new window is built before the assignment
    // destroys the old one, so references and item pointers from an earlier call are dead
    // afterwards. Session values that a case depends on have to be set before the call.
    TForm1& open()
    {
        form_ = std::make_unique<TForm1>();
        // The lambda reads idleMs_ at each call, so a test moves the idle clock by assigning the
        // member after the window is open.
        form_->setIdleSource([this] { return idleMs_; });
        // Records the path and reports success without running anything, so the window goes on as
        // if the program had started.
        form_->setProgramStarter([this](const QString& program) {
            started_ << program;
            return true;
        });
        form_->show();
        return *form_;
    }
    // Finds the action by its object name, which stays the same whatever its text is. open() must
    // have run before.
    QAction* item(const char* name)
    {
        auto* a = form_->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QLabel* panel(int n) { return form_->findChild<QLabel*>(QStringLiteral("Panel%1").arg(n)); }
    // The temporary byte array lives until the end of the full expression, so the pointer handed
    // to item() is valid for the whole lookup.
    bool enabled(const QString& name) { return item(name.toLatin1().constData())->isEnabled(); }

    test::TempDir dir_;
    ui::ScopedScriptedDialogs dialogs_;
    Session saved_;
    std::unique_ptr<TForm1> form_;
    // Milliseconds, while autoLockSeconds counts seconds: 10000 here reaches the limit of 10.
    qint64 idleMs_ = 0;
    QStringList started_;
};

TEST_F(MainWindowTest, MenuHoldsEveryItemInOrderWithItsSeparators)
{
    open();
    // One line per menu in the form the loop below builds: name and text of the group, "=", then
    // its entries, with "-" for a separator. The group 业务受理 with two entries and one separator
    // becomes "N20:业务受理 = N65:销售录入 - N22:采购录入".
    const QStringList menus = {
        "N1:文件 = N2:修改密码 - N3:重新登陆 - N4:访问配置 - N42:数据备份 N44:数据恢复 - N7:获取淘宝数据 - N9:退出系统",
        "N10:档案管理 = N11:员工档案 - N13:客户档案 - N16:产品档案 - N17:供方档案",
        "N20:业务受理 = N65:销售录入 - N22:采购录入",
        "N31:数据统计 = N18:浏览员工 - N19:浏览产品 - N21:浏览供方 - N24:刷新数据",
        "N32:用户管理 = N33:权限管理 - N48:访问历史 - N60:初始化…",
        "N34:帮助 = N39:关于 N14:计算器 N6:背景音乐 N35:升级服务 - N36:锁定设置 N40:界面锁定 N41:界面解锁 - "
        "N43:退出系统",
    };
    const QList<QAction*> bar = form_->menuBar()->actions();
    // Fatal, because the loop indexes menus by the position in the bar; a longer bar would read
    // past the end of the list.
    ASSERT_EQ(bar.size(), menus.size());
    for (int i = 0; i < bar.size(); ++i) {
        QMenu* menu = bar[i]->menu();
        ASSERT_NE(menu, nullptr);
        QStringList shown{bar[i]->objectName() + ':' + bar[i]->text(), QStringLiteral("=")};
        for (QAction* a : menu->actions())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + ':' + a->text());
        EXPECT_EQ(shown.join(' '), menus[i]);
        EXPECT_EQ(menu->objectName(), bar[i]->objectName()) << "the group menu and its entry share the name";
    }
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("凯迅订单管理系统"));
}

// Each row opens a fresh window and compares every coded item in both directions, so an item that
// is wrongly enabled fails just like one that is wrongly disabled.
TEST_F(MainWindowTest, RightsEnableTheMenuItemsOfTheirCodes)
{
    struct Case {
        const char* user;
        const char* rights;
        QStringList enabled; // of the coded items
    };
    // Group menus need a code of their own: in the first row B enables N10 and B1 enables N11. The
    // row with A4 and A5 still leaves N42 and N44 off; among these rows just the admin one enables
    // them. "Admin" is an ordinary user here, so ",B," gives it N10 and nothing else.
    const Case cases[] = {
        {"zhang", ",B,B1,", {"N10", "N11"}},
        {"zhang", "B1,", {}}, // codes count only between commas
        {"zhang", "", {}},
        {"zhang", ",A,A1,A2,A3,A4,A5,C,C1,C2,D,D4,E,E2,", {"N2", "N3", "N4", "N20", "N65", "N22", "N31", "N24", "N32", "N48"}},
        {"zhang", ",B2,B3,B4,D1,D2,D3,E1,E3,", {"N13", "N16", "N17", "N18", "N19", "N21", "N33", "N60"}},
        {"admin", "", CodedItems},
        {"Admin", ",B,", {"N10"}}, // the user code is compared exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.rights);
        session().userCode = QString::fromLatin1(c.user);
        session().rights = QString::fromLatin1(c.rights);
        open();
        for (const QString& name : CodedItems)
            EXPECT_EQ(enabled(name), c.enabled.contains(name)) << name.toStdString();
        for (const QString& name : FreeItems)
            EXPECT_TRUE(enabled(name)) << name.toStdString();
        // Holds for admin too: N41 follows the lock state and not the rights.
        EXPECT_FALSE(enabled(QStringLiteral("N41"))) << "界面解锁 only while locked";
        EXPECT_EQ(panel(1)->text(), QStringLiteral("当前用户:") + session().userCode);
    }
}

TEST_F(MainWindowTest, BackupRestoreAndUpgradeExistOnlyOnTheServerKind)
{
    // The empty string and the lower-case "access" show that the kind is compared exactly: both
    // count as the server kind and keep the three items visible.
    for (const char* kind : {"ACCESS", "SQL", "", "access"}) {
        SCOPED_TRACE(kind);
        session().DbKind = QString::fromLatin1(kind);
        session().userCode = QStringLiteral("admin");
        open();
        const bool server = QByteArray(kind) != "ACCESS";
        for (const char* name : {"N42", "N44", "N35"})
            EXPECT_EQ(item(name)->isVisible(), server) << name;
        // A control item: N36 stays visible on each kind, so the check above cannot pass merely
        // because the whole menu is hidden.
        EXPECT_TRUE(item("N36")->isVisible());
    }
}

TEST_F(MainWindowTest, WindowLayoutPanelsAndTimers)
{
    TForm1& form = open();
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    auto* background = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->pixmap().isNull()) << "the background picture is in the resources";
    EXPECT_TRUE(background->hasScaledContents());

    EXPECT_EQ(form.statusBar()->objectName(), QStringLiteral("StatusBar1"));
    EXPECT_EQ(panel(0)->width(), 400);
    EXPECT_EQ(panel(1)->width(), 400);
    // A lower bound, unlike the fixed widths of the other two panels, because this panel may be
    // wider in a maximized window.
    EXPECT_GE(panel(2)->width(), 200);
    EXPECT_TRUE(panel(1)->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(panel(2)->alignment() & Qt::AlignRight);
    for (const char* name : {"Timer1", "Timer2"}) {
        auto* timer = form.findChild<QTimer*>(QString::fromLatin1(name));
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_EQ(timer->interval(), 1000);
        EXPECT_TRUE(timer->isActive());
    }
}

TEST_F(MainWindowTest, IdleCountdownLocksAndTheUnlockDialogUnlocks)
{
    // C and E are left out, so the groups N20 and N32 are off from the start. After unlocking they
    // show whether the rights are applied again or everything is simply enabled.
    session().rights = QStringLiteral(",A,B,D,");
    TForm1& form = open();
    auto* countdown = form.findChild<QTimer*>(QStringLiteral("Timer2"));
    // Idle 0 s shows 10 seconds left and idle 9 s shows 1. The lock does not come in this range,
    // so lockState is still 1, which means unlocked; 0 means locked.
    for (int idle = 0; idle <= 9; ++idle) {
        idleMs_ = idle * 1000;
        // Fires the timer's signal at once and in this thread, so the test does not have to wait a
        // real second per step.
        QMetaObject::invokeMethod(countdown, "timeout", Qt::DirectConnection);
        EXPECT_EQ(panel(0)->text(), QString::number(10 - idle) + QStringLiteral(" 秒后将自动锁定,解锁时需要输入登陆密码!"));
    }
    EXPECT_EQ(session().lockState, 1);
    // 10000 ms equals the limit of 10 seconds, so nothing is left to count and this tick locks
    // instead of showing "0".
    idleMs_ = 10000;
    QMetaObject::invokeMethod(countdown, "timeout", Qt::DirectConnection);
    EXPECT_EQ(session().lockState, 0);
    EXPECT_EQ(panel(0)->text(), QStringLiteral("超时已自动锁定,请到\"帮助\"里输入登陆密码解锁!"));
    for (const char* name : {"N1", "N10", "N20", "N31", "N32", "N35", "N39", "N40", "N14", "N6", "N36"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    // These must stay usable while locked: N34 is the menu that holds N41, the way to unlock, and
    // N43 is the way out of the program.
    for (const char* name : {"N34", "N41", "N43"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;

    // Locked, the file menu's items cannot be reached; "界面解锁" opens the
    // dialog, which takes the login password.
    QStringList opened;
    // Stands in for the modal loop: it receives the dialog, acts as the user would and returns the
    // dialog's result. Without it, trigger() would wait for somebody to close the window.
    ui::ScopedModalHandler modal([&](QWidget& w) {
        opened << QString::fromLatin1(w.metaObject()->className());
        w.show();
        w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("pw"));
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("RzButton1")), Qt::LeftButton);
        return 0;
    });
    item("N41")->trigger();
    EXPECT_EQ(opened, QStringList{"TLockUnchainForm1"});
    EXPECT_EQ(session().lockState, 1);
    // N20 and N32 are missing because the rights lack C and E, and N41 because it is off again
    // once the window is unlocked.
    const QStringList enabledAfter = {"N1", "N10", "N31", "N35", "N39", "N40", "N14", "N6", "N36"};
    for (const char* name : {"N1", "N10", "N20", "N31", "N32", "N35", "N39", "N40", "N14", "N6", "N36", "N41"})
        EXPECT_EQ(item(name)->isEnabled(), enabledAfter.contains(QString::fromLatin1(name))) << name;

    // "界面锁定" locks by hand with its own message.
    item("N40")->trigger();
    // The idle clock still reads 10 seconds, but no tick runs between the trigger and these
    // checks, so the message is the one for locking by hand.
    EXPECT_EQ(session().lockState, 0);
    EXPECT_EQ(panel(0)->text(), QStringLiteral("已锁定,请到\"帮助\"里输入登陆密码解锁!"));
}

TEST_F(MainWindowTest, ExitItemsCloseTheWindow)
{
    struct Case {
        const char* item;
        int answer; // -1: no question expected
        bool closed;
    };
    // N9 closes without a question. N43 asks first: answer 0 keeps the window open and answer 1
    // closes it.
    for (const Case c : {Case{"N9", -1, true}, Case{"N43", 0, false}, Case{"N43", 1, true}}) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.answer));
        // The dialogs belong to the fixture and outlive each case; without clearing, the size
        // check of the last case would also count the question of the one before.
        dialogs_->clear();
        // The answer has to be queued before the trigger, because the question is asked and
        // answered inside it.
        if (c.answer >= 0)
            dialogs_->answer(c.answer == 1);
        TForm1& form = open();
        item(c.item)->trigger();
        EXPECT_EQ(form.isVisible(), !c.closed);
        if (c.answer >= 0) {
            ASSERT_EQ(dialogs_->shown().size(), 1u);
            EXPECT_EQ(dialogs_->last().kind, ui::ScriptedDialogs::Kind::OkCancel);
            EXPECT_EQ(dialogs_->last().caption, QStringLiteral("确认框"));
            EXPECT_EQ(dialogs_->last().text, QStringLiteral("您确定退出系统吗?"));
        } else {
            EXPECT_TRUE(dialogs_->shown().empty());
        }
    }
}

// "访问配置" closed without a working connection (a failed "测试") leaves
// the program unable to work: it asks to configure again or to end.
TEST_F(MainWindowTest, AccessSettingsLeftWithoutAConnectionAskToConfigureAgainOrEnd)
{
    int settingsShown = 0;
    QList<QWidget*> parents;
    // Returns without touching the window, like a user who closes the settings unchanged, so the
    // connection stays closed after each showing.
    ui::ScopedModalHandler modal([&](QWidget& w) {
        ++settingsShown; // closed as it was: no connection
        parents << w.parentWidget();
        return 0;
    });
    session().settingsPath = dir_.file(QStringLiteral("Kaixun.INI")); // none: nothing to connect to
    TDataModule1 module;
    DataModule1 = &module;
    // Precondition of the test: with an open connection, leaving the settings would give no reason
    // to ask.
    ASSERT_FALSE(db::mainConnection().isOpen());
    // Drops whatever was shown while the module was being constructed, so the counts below cover
    // the menu item alone.
    settingsShown = 0;
    parents.clear();
    dialogs_->clear();

    session().userCode = QStringLiteral("admin");
    TForm1& form = open();
    // The answers are used in order. The settings open, the question gets yes, the settings open
    // again, the question gets no and the window closes: two showings and two questions.
    dialogs_->answer(true);  // configure again
    dialogs_->answer(false); // then end
    item("N4")->trigger();
    // The global points at a local object, so it is cleared before that object goes out of scope.
    DataModule1 = nullptr;

    EXPECT_EQ(settingsShown, 2);
    EXPECT_EQ(parents, (QList<QWidget*>{&form, &form})) << "centred on the main window";
    ASSERT_EQ(dialogs_->shown().size(), 2u);
    for (const auto& shown : dialogs_->shown()) {
        EXPECT_EQ(shown.kind, ui::ScriptedDialogs::Kind::YesNo);
        EXPECT_EQ(shown.caption, QStringLiteral("确认框"));
        EXPECT_EQ(shown.text, TForm1::NoConnectionQuestion);
    }
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, ReloginStartsTheProgramAgainAndCloses)
{
    // A2 is the code that enables N3; a disabled action ignores trigger(), so without it nothing
    // would start.
    session().rights = QStringLiteral(",A2,");
    TForm1& form = open();
    item("N3")->trigger();
    // The program started is the running executable itself, which in this test is the test binary;
    // the recording starter keeps it from really being launched.
    EXPECT_EQ(started_, QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, CalculatorIsTheFirstOneInstalled)
{
    struct Case {
        QStringList installed;
        QString started; // empty: none
    };
    // xcalc comes first in each list that has it but is chosen just when nothing else is there, so
    // the program's own order of preference decides and not the order of installation.
    const Case cases[] = {
        {{"xcalc", "kcalc", "galculator"}, "kcalc"},
        {{"xcalc", "gnome-calculator"}, "gnome-calculator"},
        {{"xcalc", "mate-calc"}, "mate-calc"},
        {{"xcalc"}, "xcalc"},
        {{}, ""},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed.join(',').toStdString());
        // A folder with nothing but this case's fake programs. PATH is set to it alone, so
        // calculators installed on the machine cannot affect the result.
        test::TempDir bin;
        for (const QString& name : c.installed) {
            QFile f(bin.file(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            // The execute permission makes the file count as a program in a search through PATH; a
            // plain file of that name would be passed over.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.path().toLocal8Bit());
        started_.clear();
        open();
        item("N14")->trigger();
        // Restored straight after the trigger and before the check, so later cases and tests see
        // the real PATH.
        qputenv("PATH", path);
        EXPECT_EQ(started_, c.started.isEmpty() ? QStringList{} : QStringList{bin.file(c.started)});
    }
}

TEST_F(MainWindowTest, AboutBoxShowsTheVersionAndClosesOnThePicture)
{
    open();
    // Filled inside the handler and checked after it, because the dialog need not exist any more
    // once trigger() has returned.
    QString title, version, hint;
    bool hasPicture = false, visibleAfterClick = true;
    ui::ScopedModalHandler modal([&](QWidget& w) {
        w.show();
        title = w.windowTitle();
        version = w.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        auto* picture = w.findChild<QLabel*>(QStringLiteral("Image1"));
        hint = picture->toolTip();
        hasPicture = !picture->pixmap().isNull();
        QTest::mouseClick(picture, Qt::LeftButton);
        // Read before the handler returns, so it shows the effect of the click itself and not of
        // the dialog being torn down later.
        visibleAfterClick = w.isVisible();
        return 0;
    });
    item("N39")->trigger();
    EXPECT_EQ(title, QStringLiteral("关于"));
    EXPECT_EQ(version, QStringLiteral("版本:9.100"));
    EXPECT_EQ(hint, QStringLiteral("点击关闭"));
    EXPECT_TRUE(hasPicture);
    EXPECT_FALSE(visibleAfterClick);
}

// "背景音乐" shows the one music window without modality; it belongs to the
// main window (so the application-modal main window does not block it) and
// closing it only hides it.
TEST_F(MainWindowTest, MusicItemShowsTheMusicWindowWithoutModality)
{
    open();
    // A modal opening would end up here and fail the test, which also keeps it from blocking.
    ui::ScopedModalHandler modal([](QWidget& w) {
        ADD_FAILURE() << "opened modally: " << w.metaObject()->className();
        return 0;
    });
    item("N6")->trigger();
    QWidget* music = app::MusicWindow();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isVisible());
    EXPECT_EQ(music->windowTitle(), QStringLiteral("背景音乐"));
    EXPECT_EQ(music->windowModality(), Qt::NonModal);
    EXPECT_EQ(music->parentWidget(), form_.get());
    EXPECT_TRUE(music->isWindow());
    // Opening the music window also makes the MusicData folder under AppDir, here the test's own
    // temporary folder.
    EXPECT_TRUE(QFile::exists(dir_.file(QStringLiteral("MusicData"))));

    music->close();
    EXPECT_TRUE(music->isHidden());
    // The second opening must give back the same object: closing hides the window without deleting
    // it, so the pointer from before is still valid.
    item("N6")->trigger();
    EXPECT_EQ(app::MusicWindow(), music);
    EXPECT_TRUE(music->isVisible());
}

// A file with a little content, its folders made as needed.
void write(const QString& path)
{
    // Makes missing parent folders as well, so callers can name a nested file directly. A failed
    // assertion below ends this helper but not the test that called it.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Sets or clears the file system's immutable attribute; false when the
// file system or the process's rights do not allow it.
bool setImmutable(const QString& path, bool on)
{
    // The attribute is changed through an open descriptor, for which reading is enough. O_NONBLOCK
    // keeps open() from waiting on special files such as pipes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first and written back with one bit changed, so the file's other
    // attributes are kept. Setting this bit needs a privilege on Linux, which is why a refusal is
    // returned and not treated as an error.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST_F(MainWindowTest, CreationEmptiesTheScratchFolders)
{
    const QString temp = dir_.file(QStringLiteral("temp"));
    const QString tmp = dir_.file(QStringLiteral("tmp"));
    write(temp + QStringLiteral("/reply.txt"));
    // A name with a leading dot is hidden on Unix and is missing from a plain directory listing,
    // so emptying the folder has to ask for such entries explicitly.
    write(temp + QStringLiteral("/.hidden"));
    write(temp + QStringLiteral("/pictures/a/b/item.jpg"));
    write(temp + QStringLiteral("/read-only.txt"));
    // On Unix, deleting a file depends on the write permission of its folder and not on that of
    // the file, so this one can still be removed.
    QFile::setPermissions(temp + QStringLiteral("/read-only.txt"), QFile::ReadOwner);
    write(tmp + QStringLiteral("/tmp.zip"));
    QDir().mkpath(tmp + QStringLiteral("/empty"));
    // Links go, what they point at stays.
    test::TempDir outside;
    write(outside.file(QStringLiteral("keep/keep.txt")));
    QFile::link(outside.file(QStringLiteral("keep")), temp + QStringLiteral("/folder-link"));
    QFile::link(outside.file(QStringLiteral("keep/keep.txt")), tmp + QStringLiteral("/file-link"));
    // Lies beside the scratch folders in AppDir and must survive, which shows that the clearing
    // stays inside temp and tmp.
    write(dir_.file(QStringLiteral("Kaixun.INI")));

    open();
    for (const QString& folder : {temp, tmp}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << "the folder itself stays";
        // Hidden and System are needed so that dot files and dangling links would show up as
        // leftovers too; without them the list could look empty when the folder is not.
        EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
            << folder.toStdString();
    }
    EXPECT_TRUE(QFile::exists(outside.file(QStringLiteral("keep/keep.txt"))));
    EXPECT_TRUE(QFile::exists(dir_.file(QStringLiteral("Kaixun.INI"))));
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(MainWindowTest, TimedBackupsInTmpSurviveTheStart)
{
    // Only a file named by a real day is a timed backup; anything that
    // merely looks like one is scratch.
    const QString tmp = dir_.file(QStringLiteral("tmp"));
    // "2026-02-30" has the right pattern but is no day of the calendar, so a check of the pattern
    // alone would keep it. "2026-12-16.zip" starts with a real day, but the whole name has to be
    // one.
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"2026-12-16", true}, {"2026-02-30", false}, {"2026-12-16.zip", false}, {"backup", false},
    };
    for (const auto& c : cases)
        write(tmp + QLatin1Char('/') + QLatin1String(c.name));
    QDir().mkpath(tmp + QStringLiteral("/2026-12-15")); // a folder is scratch
    test::TempDir outside;
    write(outside.file(QStringLiteral("elsewhere")));
    // The link carries a valid day as its name and is still scratch, since a backup has to be a
    // regular file. Its target must not be deleted with it.
    QFile::link(outside.file(QStringLiteral("elsewhere")), tmp + QStringLiteral("/2026-12-14"));

    open();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(tmp + QLatin1Char('/') + QLatin1String(c.name)), c.kept) << c.name;
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/2026-12-15")));
    // exists() would follow the link and answer for the target, so the link itself is looked for.
    EXPECT_FALSE(QFileInfo(tmp + QStringLiteral("/2026-12-14")).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.file(QStringLiteral("elsewhere"))));
}

TEST_F(MainWindowTest, FolderThatCannotBeEmptiedIsReportedAndTheWindowOpens)
{
    // The obstacle sits one level down, so tmp itself stays writable and the failure comes from
    // inside the tree.
    const QString folder = dir_.file(QStringLiteral("tmp/locked"));
    const QString stuck = folder + QStringLiteral("/file");
    QDir().mkpath(folder);
    QFile f(stuck);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A folder without write permission keeps its files from an ordinary
    // user; root needs the immutable attribute.
    const bool root = geteuid() == 0;
    const bool blocked = root ? setImmutable(stuck, true)
                              : QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (!blocked)
        GTEST_SKIP() << "no way to make a file undeletable here";
    // Runs its function on leaving the test by any path, including a failed ASSERT, so the stuck
    // file can be deleted again when the temporary folder is removed.
    struct Undo {
        std::function<void()> run;
        ~Undo() { run(); }
    } undo{[&] {
        if (root)
            setImmutable(stuck, false);
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }};
    write(dir_.file(QStringLiteral("temp/other.txt")));

    TForm1& form = open();
    // One message for the whole clearing, not one for each file or folder.
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
    EXPECT_EQ(dialogs_->last().text, QStringLiteral("清空Temp及Tmp目录下的所有文件出错！"));
    EXPECT_FALSE(QFile::exists(dir_.file(QStringLiteral("temp/other.txt")))) << "the rest is still emptied";
    EXPECT_TRUE(form.isVisible());
}

// The window over a data module connected to a fresh database of either
// kind, with two accounts besides admin.
class MainWindowDbTest : public test::ProgramDbTest {
protected:
    // The settings file has to be written before TDataModule1 is built, because its constructor
    // opens the main connection from it. A fatal failure in the base SetUp ends just that
    // function, so it is checked here before going on.
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        if (HasFatalFailure())
            return;
        test::writeDatabaseSettings(session().settingsPath, database());
        module_ = std::make_unique<TDataModule1>();
        ASSERT_TRUE(db::mainConnection().isOpen());
        DataModule1 = module_.get();
        for (const QString& code : {QStringLiteral("zhang"), QStringLiteral("lisi")})
            ids_[code] = test::addLandAccount(conn(), code);
        session().loginPassword = QStringLiteral("pw");
    }
    // Undoes SetUp in reverse: the global pointer first, so nothing can reach the module while it
    // is destroyed, and the base last.
    void TearDown() override
    {
        DataModule1 = nullptr;
        module_.reset();
        ProgramDbTest::TearDown();
    }

    // Fills the session as a login would. A code without an entry in ids_, such as "admin", gets
    // landId 0. The login time is a fixed text, so a test can look for exactly this value in the
    // visit row.
    void logIn(const QString& code)
    {
        session().userCode = code;
        session().rights = QStringLiteral(",A,A3,");
        session().landId = ids_.value(code);
        session().loginTime = QStringLiteral("2024-05-06 07:08:09");
    }
    // The first 19 characters are "yyyy-MM-dd HH:mm:ss"; fractions of a second, if the database
    // returns them, are cut off so that both kinds give the same form.
    QString serverTime() { return db::value::toText(conn().scalar(conn().dialect().serverTimeSql())).left(19); }
    QString exitDate(const QString& code)
    {
        // An account that has not stored an exit time gives an empty text, which the tests below
        // read as "nothing was stored".
        return db::value::toText(conn().scalar(QStringLiteral("SELECT lanExitDate FROM Land WHERE lanBarbarismCode = ?"),
                                               {code}))
            .left(19);
    }
    // Seconds from `earlier` to `later`, both "yyyy-MM-dd HH:mm:ss".
    static qint64 secondsBetween(const QString& earlier, const QString& later)
    {
        const QString f = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        return QDateTime::fromString(earlier, f).secsTo(QDateTime::fromString(later, f));
    }
    // One whole session: close() runs the close handler, which writes the exit time and the visit,
    // before the window is destroyed.
    void sessionEnds()
    {
        TForm1 form;
        form.show();
        form.close();
    }

    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
    QMap<QString, qint64> ids_;
};

TEST_P(MainWindowDbTest, ClosingStoresTheExitTimeAndNumbersTheVisits)
{
    struct Visit {
        const char* user;
        qint64 degree;
    };
    int rows = 0;
    // The visits are numbered per user: zhang gets 1 and 2, and lisi starts again at 1 although
    // the table already holds two rows.
    for (const Visit v : {Visit{"zhang", 1}, Visit{"zhang", 2}, Visit{"lisi", 1}}) {
        SCOPED_TRACE(std::string(v.user) + " " + std::to_string(v.degree));
        const QString user = QString::fromLatin1(v.user);
        logIn(user);
        // The stored time must lie between two readings of the database's own clock, so a
        // difference from the test machine's clock does not matter.
        const QString before = serverTime();
        sessionEnds();
        const QString after = serverTime();

        const QString exit = exitDate(user);
        EXPECT_GE(secondsBetween(before, exit), 0) << exit.toStdString();
        EXPECT_GE(secondsBetween(exit, after), 0) << exit.toStdString();
        // Newest first, so first() is the row of the session that has just ended.
        db::ResultSet visit = conn().query(QStringLiteral("SELECT * FROM VisitHistory ORDER BY VisitHistoryID DESC"));
        ASSERT_EQ(visit.rowCount(), ++rows) << "one row per session";
        visit.first();
        EXPECT_EQ(visit["visLandCode"].toString(), user);
        EXPECT_EQ(visit["visTableName"].toString(), QStringLiteral("订单管理系统"));
        EXPECT_EQ(visit["visLandDate"].toString().left(19), session().loginTime);
        // Both tables must hold the same exit time, the one read from Land above.
        EXPECT_EQ(visit["visExitDate"].toString().left(19), exit);
        EXPECT_EQ(visit["visVisitDegree"].toInt64(), v.degree);
    }
    EXPECT_TRUE(exitDate(QStringLiteral("admin")).isEmpty()) << "only the session's own row";
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_P(MainWindowDbTest, ErrorsWhileClosingAreIgnored)
{
    logIn(QStringLiteral("zhang"));
    // Makes storing the visit fail while the Land table stays intact, so the two writes can be
    // told apart.
    conn().execute(QStringLiteral("DROP TABLE VisitHistory"));
    sessionEnds();
    EXPECT_FALSE(exitDate(QStringLiteral("zhang")).isEmpty()) << "the exit time does not depend on the visit";
    EXPECT_TRUE(dialogs_->shown().empty());

    // With the connection gone (the admin reset closes it first) there is
    // nothing to store and nothing to report.
    logIn(QStringLiteral("lisi"));
    // Closes the program's connection; conn() is the test's own and still works, so the check
    // below can read the table.
    db::mainConnection().close();
    sessionEnds();
    EXPECT_TRUE(exitDate(QStringLiteral("lisi")).isEmpty());
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_P(MainWindowDbTest, ClockShowsTheServerTime)
{
    logIn(QStringLiteral("zhang"));
    TForm1 form;
    form.show();
    const QString before = serverTime();
    // Called directly rather than waiting for the timer, so the panel is filled right after
    // `before` was read and the two may differ by at most 2 seconds.
    form.Timer1Timer();
    const QString text = form.findChild<QLabel*>(QStringLiteral("Panel2"))->text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("主机时间: "))) << text.toStdString();
    const QString shown = text.mid(QStringLiteral("主机时间: ").size());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(shown).hasMatch())
        << shown.toStdString();
    EXPECT_LE(std::abs(secondsBetween(before, shown)), 2);
}

TEST_P(MainWindowDbTest, MenuItemsOpenTheirWindows)
{
    logIn(QStringLiteral("zhang"));
    // logIn() leaves ",A,A3,", which ends in a comma, so the codes can be appended directly:
    // ",A,A3,D,D4,E,E3,".
    session().rights += QStringLiteral("D,D4,E,E3,"); // "刷新数据", "初始化…"
    conn().execute(QStringLiteral("UPDATE Land SET lanTimeLock = 45 WHERE LandID = ?"), {session().landId});
    TForm1 form;
    form.show();
    QStringList opened;
    QString lockSetting;
    ui::ScopedModalHandler modal([&](QWidget& w) {
        opened << QString::fromLatin1(w.metaObject()->className());
        // The class is checked as well, so an Edit2 in another window cannot overwrite the value.
        if (auto* box = w.findChild<QLineEdit*>(QStringLiteral("Edit2")); box && opened.last() == "TLockSetForm1")
            lockSetting = box->text();
        return 0;
    });
    auto* lockNow = form.findChild<QAction*>(QStringLiteral("N40"));
    // N41 has to come last: it needs the lock, and locking turns off items such as N36 and N39,
    // whose triggers would then do nothing.
    for (const char* name : {"N4", "N24", "N36", "N39", "N60", "N41"}) {
        if (QByteArray(name) == "N41")
            lockNow->trigger(); // "界面解锁" works only while locked
        form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }
    EXPECT_EQ(opened, (QStringList{"TConfig", "kx::orders::TRefurbishForm1", "TLockSetForm1", "TAboutForm1",
                                   "kx::maintenance::TInitializeform1", "TLockUnchainForm1"}));
    // The 45 written to the account's row above, so the dialog shows the stored value of the
    // logged-in user.
    EXPECT_EQ(lockSetting, QStringLiteral("45"));
}

// "浏览产品" and "浏览供方" open their statistics windows modally.
TEST_P(MainWindowDbTest, BrowseItemsOpenTheirWindows)
{
    logIn(QStringLiteral("zhang"));
    // Replaces the rights from logIn(): D2 enables N19 and D3 enables N21.
    session().rights = QStringLiteral(",D,D2,D3,");
    TForm1 form;
    form.show();
    QStringList opened;
    ui::ScopedModalHandler modal([&](QWidget& w) {
        opened << QString::fromLatin1(w.metaObject()->className());
        return 0;
    });
    for (const char* name : {"N19", "N21"})
        form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(opened, (QStringList{"kx::browse::TProductBrowse", "kx::browse::TSupplierBrowse"}));
}

// "升级服务": closing it leaves the program running; "恢复或升级" starts
// the upgrade program and ends the program, which the upgrade waits for.
TEST_P(MainWindowDbTest, UpgradeItemOpensTheVersionWindowAndMayEndTheProgram)
{
    logIn(QStringLiteral("admin"));
    // Opening for writing creates an empty file, so the upgrade program is present in AppDir under
    // the path expected at the end.
    QFile upgrade(session().AppDir + QStringLiteral("update"));
    ASSERT_TRUE(upgrade.open(QIODevice::WriteOnly));
    QStringList started;
    // This starter is set for the whole process and not on one window. It refers to the local
    // list, so the previous one must be put back before the test ends.
    const auto previous = SetProgramStarter([&](const QString& program) {
        started << program;
        return true;
    });
    TForm1 form;
    form.show();
    const char* press = "RzButton3";
    QStringList opened;
    // Takes `press` by reference: assigning another name later makes the same handler press
    // another button. The first round presses RzButton3, which just closes; the second presses
    // RzButton2, which starts the upgrade.
    ui::ScopedModalHandler modal([&](QWidget& w) {
        opened << QString::fromLatin1(w.metaObject()->className());
        w.findChild<QPushButton*>(QString::fromLatin1(press))->click();
        return 0;
    });
    auto* upgradeItem = form.findChild<QAction*>(QStringLiteral("N35"));
    upgradeItem->trigger();
    EXPECT_TRUE(form.isVisible());
    press = "RzButton2";
    upgradeItem->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(opened, (QStringList{"kx::maintenance::TVersionForm1", "kx::maintenance::TVersionForm1"}));
    EXPECT_EQ(started, QStringList{upgrade.fileName()});
    SetProgramStarter(previous);
}

// Parameterized tests run only when instantiated; this line runs each test of the class once per
// database kind.
KX_INSTANTIATE_BOTH_KINDS(MainWindowDbTest);

} // namespace
} // namespace kx
