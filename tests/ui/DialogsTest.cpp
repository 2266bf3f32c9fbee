/*
 * Checks the program's message boxes, file dialogs and progress windows, first through a scripted
 * replacement and then with real Qt windows. One Dialogs service is installed at a time and
 * reached through dialogs(); installing another hands back the previous one, which a test has to
 * put back before it ends. Scripted tests queue their answers, make the calls and then read what
 * was recorded. Desktop tests install null to get the real windows, and because a modal dialog
 * blocks its caller, they arm a timer beforehand that acts on the window from inside the dialog's
 * event loop. Progress windows do not block and are driven by repeated setValue() calls.
 */
#include "ui/Dialogs.h"
#include "ui/MessageRoutines.h"

#include "fakes/ScriptedDialogs.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace kx::ui {
namespace {

// ---- filters -------------------------------------------------------------

struct FilterCase {
    // Description and patterns alternate, separated by '|', so two entries make four parts.
    const char* delphi;
    // One string with the entries joined by ";;", each carrying its patterns in parentheses.
    const char* qt;
    // The patterns a Qt file dialog applies for each entry of `qt`.
    std::vector<QStringList> patterns;
};

// Two tests use this table: one compares the converted text, the other what a Qt dialog does with
// it. A new row therefore needs both `qt` and `patterns`, with one pattern list for each entry of
// `qt`.
const FilterCase FilterCases[] = {
    {"Microsoft Excel File (*.xlsx)|*.xlsx|TXT File (*.txt)|*.txt",
     "Microsoft Excel File (*.xlsx);;TXT File (*.txt)",
     {{"*.xlsx"}, {"*.txt"}}},
    {"XML文件 (*.xml)|*.xml", "XML文件 (*.xml)", {{"*.xml"}}},
    // Without patterns in the description they are appended.
    {"Excel|*.xls", "Excel (*.xls)", {{"*.xls"}}},
    // Several patterns are separated by ';' on the Windows side, by spaces in Qt.
    {"Excel|*.xls;*.xlsx", "Excel (*.xls *.xlsx)", {{"*.xls", "*.xlsx"}}},
    {"Excel (*.xls;*.xlsx)|*.xls;*.xlsx", "Excel (*.xls *.xlsx)", {{"*.xls", "*.xlsx"}}},
    {"文本文件 (*.txt; *.csv)|*.txt; *.csv", "文本文件 (*.txt *.csv)", {{"*.txt", "*.csv"}}},
    // Parentheses in the description that are not patterns stay text.
    {"图片 (bmp, jpg)|*.bmp;*.jpg", "图片 (bmp, jpg) (*.bmp *.jpg)", {{"*.bmp", "*.jpg"}}},
    {"Excel 2007 (Office)|*.xlsx", "Excel 2007 (Office) (*.xlsx)", {{"*.xlsx"}}},
    // The pattern part decides what is shown.
    {"All files (*.*)|*", "All files (*)", {{"*"}}},
    {" 所有文件 (*.*) | *.* ", "所有文件 (*.*)", {{"*.*"}}},
    // A description alone keeps its own patterns.
    {"All files (*.*)", "All files (*.*)", {{"*.*"}}},
    {"Excel (*.xls;*.xlsx)", "Excel (*.xls *.xlsx)", {{"*.xls", "*.xlsx"}}},
    // Empty entries are dropped.
    {"TXT File (*.txt)|*.txt|", "TXT File (*.txt)", {{"*.txt"}}},
    {"TXT File (*.txt)|*.txt||*.csv", "TXT File (*.txt)", {{"*.txt"}}},
    {"", "", {}},
};

TEST(DialogsToQtFilter, ConvertsWindowsFilters)
{
    for (const FilterCase& c : FilterCases) {
        SCOPED_TRACE(c.delphi);
        EXPECT_EQ(Dialogs::toQtFilter(QString::fromUtf8(c.delphi)), QString::fromUtf8(c.qt));
    }
}

// What matters is what a Qt file dialog makes of the converted filter.
TEST(DialogsToQtFilter, QtFileDialogAppliesTheWindowsPatterns)
{
    for (const FilterCase& c : FilterCases) {
        SCOPED_TRACE(c.delphi);
        const QString qtFilter = Dialogs::toQtFilter(QString::fromUtf8(c.delphi));
        // An empty filter has no entries to select; the test above already covers its conversion.
        if (qtFilter.isEmpty())
            continue;
        QFileDialog dialog(nullptr, QStringLiteral("t"), QString(), qtFilter);
        // The file system model searched for below belongs to Qt's own widget dialog. A native
        // dialog would not have it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList entries = dialog.nameFilters();
        // Has to stop the test on a mismatch, because the loop uses the index of an entry to read
        // c.patterns.
        ASSERT_EQ(static_cast<size_t>(entries.size()), c.patterns.size());
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Selecting an entry makes the dialog pass its patterns to the model. "Excel (*.xls
            // *.xlsx)" must arrive there as the two patterns *.xls and *.xlsx; a ';' left between
            // them would not split that way.
            dialog.selectNameFilter(entries[i]);
            EXPECT_EQ(model->nameFilters(), c.patterns[static_cast<size_t>(i)]) << entries[i].toStdString();
        }
    }
}

// ---- the installed service -----------------------------------------------

TEST(DialogsInstall, ReturnsThePreviousServiceAndRestoresIt)
{
    Dialogs* const original = &Dialogs::instance();

    auto scripted = std::make_unique<ScriptedDialogs>();
    // Ownership moves into install() on the next line, so the plain pointer is kept to recognise
    // the object later.
    ScriptedDialogs* const fake = scripted.get();
    // The returned pointer owns the former service. Letting it go here would destroy the object
    // that has to be installed again below.
    std::unique_ptr<Dialogs> previous = Dialogs::install(std::move(scripted));
    EXPECT_EQ(previous.get(), original);
    EXPECT_EQ(&Dialogs::instance(), fake);
    EXPECT_EQ(&dialogs(), fake);

    std::unique_ptr<Dialogs> removed = Dialogs::install(std::move(previous));
    EXPECT_EQ(removed.get(), fake);
    EXPECT_EQ(&Dialogs::instance(), original);
}

TEST(DialogsInstall, NullInstallsTheDesktopDialogs)
{
    // Puts a scripted service in place first, so that what install(nullptr) hands back can be told
    // from the desktop dialogs.
    std::unique_ptr<Dialogs> original = Dialogs::install(std::make_unique<ScriptedDialogs>());
    std::unique_ptr<Dialogs> scripted = Dialogs::install(nullptr);
    EXPECT_NE(dynamic_cast<ScriptedDialogs*>(scripted.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ScriptedDialogs*>(&Dialogs::instance()), nullptr);
    // The result is dropped on purpose: it is the desktop service made for this test, and it is
    // destroyed here.
    Dialogs::install(std::move(original));
}

// Guards nest like scopes. Each one puts back the service it found, so an inner guard has to end
// before the outer one.
TEST(DialogsInstall, ScopedGuardInstallsForItsLifetime)
{
    Dialogs* const original = &Dialogs::instance();
    {
        ScopedScriptedDialogs guard;
        EXPECT_EQ(&Dialogs::instance(), &*guard);
        {
            ScopedScriptedDialogs inner;
            EXPECT_EQ(&Dialogs::instance(), &*inner);
        }
        EXPECT_EQ(&Dialogs::instance(), &*guard);
    }
    EXPECT_EQ(&Dialogs::instance(), original);
}

// ---- titled boxes --------------------------------------------------------

class DialogsTitled : public testing::Test {
protected:
    void TearDown() override { QApplication::setApplicationDisplayName(savedDisplayName_); }

private:
    // Read when the fixture is constructed, before a test body can change the name. The name
    // belongs to the whole application, so TearDown() has to restore it for later tests.
    QString savedDisplayName_ = QApplication::applicationDisplayName();
};

// A box without a caption of its own uses the application's display name. When that is empty or
// merely equals the executable's name, the program's fixed title takes its place, so the user
// never sees a file name as caption.
TEST_F(DialogsTitled, CaptionIsTheApplicationTitle)
{
    struct Case {
        QString displayName;
        QString caption;
    };
    const Case cases[] = {
        {QStringLiteral("凯迅订单管理系统"), QStringLiteral("凯迅订单管理系统")},
        {QStringLiteral("Kaixun Test"), QStringLiteral("Kaixun Test")},
        // No title of its own: Qt then reports the executable's name.
        {QCoreApplication::applicationName(), QStringLiteral("凯迅订单管理系统")},
        {QString(), QStringLiteral("凯迅订单管理系统")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayName.toStdString());
        QApplication::setApplicationDisplayName(c.displayName);
        // A new guard for each case starts with an empty record, so exactly one box is expected.
        // The variable hides the function of the same name, hence the qualified call on the next
        // line.
        ScopedScriptedDialogs dialogs;
        kx::ui::dialogs().titled(QStringLiteral("保存成功"));
        ASSERT_EQ(dialogs->shown().size(), 1u);
        EXPECT_EQ(dialogs->last().kind, ScriptedDialogs::Kind::Information);
        EXPECT_EQ(dialogs->last().caption, c.caption);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("保存成功"));
    }
}

// ---- the scripted stand-in -----------------------------------------------

using Kind = ScriptedDialogs::Kind;

class ScriptedDialogsTest : public testing::Test {
protected:
    // Has to stay declared before ui_. Members are initialised in order of declaration, and ui_
    // binds to whatever service is installed at that moment; the other way round it would refer to
    // the service from before the test.
    ScopedScriptedDialogs script_;
    Dialogs& ui_ = dialogs();
};

TEST_F(ScriptedDialogsTest, AnswersQuestionsAndFilesInOrderAndRecordsEverything)
{
    // The three kinds of answer wait in separate queues. okCancel and yesNo share the first: true
    // goes to "two", false to "three" and false to "five". openFile, saveFile and choosePicture
    // share the second, where an empty name means cancelled. openFiles takes from the third, so
    // its answer may be queued last although it is used second.
    script_->answer(true);
    script_->answer(false);
    script_->answer(false);
    script_->answerFile(QStringLiteral("/tmp/a.xlsx"));
    script_->answerFile(QString());
    script_->answerFile(QStringLiteral("/tmp/p.png"));
    script_->answerFiles({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")});

    ui_.information(QStringLiteral("提示"), QStringLiteral("one"));
    EXPECT_TRUE(ui_.okCancel(QStringLiteral("确认"), QStringLiteral("two")));
    EXPECT_FALSE(ui_.yesNo(QStringLiteral("确认"), QStringLiteral("three")));
    EXPECT_EQ(ui_.openFile(QStringLiteral("打开"), QStringLiteral("Excel|*.xlsx")), QStringLiteral("/tmp/a.xlsx"));
    EXPECT_EQ(ui_.openFiles(QStringLiteral("打开"), QStringLiteral("MP3文件|*.mp3")),
              (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
    ui_.error(QStringLiteral("错误"), QStringLiteral("four"));
    EXPECT_FALSE(ui_.okCancel(QStringLiteral("确认"), QStringLiteral("five")));
    EXPECT_EQ(ui_.saveFile(QStringLiteral("保存"), QStringLiteral("TXT|*.txt")), QString()); // cancelled
    EXPECT_EQ(ui_.choosePicture(QStringLiteral("图片")), QStringLiteral("/tmp/p.png"));
    // Holds once every queued answer has been taken, which catches a dialog that was expected but
    // never opened.
    EXPECT_TRUE(script_->scriptDone());

    struct Expected {
        Kind kind;
        const char* caption;
        const char* text;
    };
    // In the order of the calls above. File dialogs record their filter as text, in the Windows
    // form it was passed in, and choosePicture records an empty text.
    const Expected expected[] = {
        {Kind::Information, "提示", "one"},     {Kind::OkCancel, "确认", "two"},
        {Kind::YesNo, "确认", "three"},         {Kind::OpenFile, "打开", "Excel|*.xlsx"},
        {Kind::OpenFiles, "打开", "MP3文件|*.mp3"},
        {Kind::Error, "错误", "four"},          {Kind::OkCancel, "确认", "five"},
        {Kind::SaveFile, "保存", "TXT|*.txt"}, {Kind::ChoosePicture, "图片", ""},
    };
    const std::vector<ScriptedDialogs::Shown>& shown = script_->shown();
    // Checked with ASSERT because the loop reads expected[i] for every recorded entry.
    ASSERT_EQ(shown.size(), std::size(expected));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].kind, expected[i].kind);
        EXPECT_EQ(shown[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(shown[i].text, QString::fromUtf8(expected[i].text));
    }
    // Nine entries were recorded but only five texts are returned: texts() leaves out the filters
    // of the file dialogs.
    EXPECT_EQ(script_->texts(), (QStringList{"one", "two", "three", "four", "five"}));
    EXPECT_EQ(script_->last().kind, Kind::ChoosePicture);

    script_->clear();
    EXPECT_TRUE(script_->shown().empty());
    // With nothing recorded there is no last entry to refer to, so last() throws.
    EXPECT_THROW(script_->last(), std::logic_error);
}

TEST_F(ScriptedDialogsTest, UnscriptedQuestionOrFileDialogThrowsButIsRecorded)
{
    // One call for each kind of dialog that needs an answer; information and error need none and
    // are missing here.
    const std::vector<std::function<void()>> unscripted = {
        [this] { ui_.okCancel(QStringLiteral("确认"), QStringLiteral("删除吗?")); },
        [this] { ui_.yesNo(QStringLiteral("确认"), QStringLiteral("退出吗?")); },
        [this] { ui_.openFile(QStringLiteral("打开"), QString()); },
        [this] { ui_.openFiles(QStringLiteral("打开"), QString()); },
        [this] { ui_.saveFile(QStringLiteral("保存"), QString()); },
        [this] { ui_.choosePicture(QStringLiteral("图片")); },
    };
    for (size_t i = 0; i < unscripted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(unscripted[i](), std::logic_error);
        // The call is recorded before it throws, so the count grows by one each time and the
        // record shows which dialog had no answer.
        EXPECT_EQ(script_->shown().size(), i + 1);
    }
    EXPECT_EQ(script_->texts(), (QStringList{"删除吗?", "退出吗?"}));
}

TEST_F(ScriptedDialogsTest, AnswersAreNotTakenByTheOtherQueue)
{
    // One file name is waiting, and neither a question nor the dialog for several files may use it
    // up. Both throw, and the name is still there for openFile() below.
    script_->answerFile(QStringLiteral("/tmp/a.txt"));
    EXPECT_THROW(ui_.yesNo(QString(), QStringLiteral("q")), std::logic_error);
    EXPECT_THROW(ui_.openFiles(QString(), QString()), std::logic_error);
    EXPECT_FALSE(script_->scriptDone());

    script_->answer(true);
    EXPECT_EQ(ui_.openFile(QString(), QString()), QStringLiteral("/tmp/a.txt"));
    // The yes/no answer is still waiting; an answer left in any queue keeps the script from being
    // done.
    EXPECT_FALSE(script_->scriptDone());
    EXPECT_TRUE(ui_.yesNo(QString(), QStringLiteral("q")));
    EXPECT_TRUE(script_->scriptDone());
}

TEST_F(ScriptedDialogsTest, ProgressWindowsAreRecordedAndCancelledAsScripted)
{
    // The limit waits for the next progress window. It counts as used as soon as that window
    // opens, not when the value is reached, so scriptDone() changes from false to true at the
    // progress() call.
    script_->cancelProgressAt(300);
    EXPECT_FALSE(script_->scriptDone());
    {
        const std::unique_ptr<Progress> first = ui_.progress(QStringLiteral("导出"), QStringLiteral("正在导出数据..."), 1000);
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_TRUE(first->setValue(0));
        EXPECT_TRUE(first->setValue(256));
        // 0 and 256 lie below the limit of 300; 512 is the first value to reach it.
        EXPECT_FALSE(first->setValue(512));
        EXPECT_FALSE(first->setValue(768)) << "a cancelled window stays cancelled";
        // A second window meanwhile is not cancelled.
        const std::unique_ptr<Progress> second = ui_.progress(QStringLiteral("备份"), QString(), 5);
        EXPECT_TRUE(second->setValue(5));
        // The first window counts as closed when its Progress object is destroyed, not when it is
        // cancelled.
        EXPECT_FALSE(script_->progresses()[0].closed);
    }
    // The records belong to the script, so they can still be read after both Progress objects are
    // gone.
    const std::vector<ScriptedDialogs::ShownProgress>& shown = script_->progresses();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("导出"));
    EXPECT_EQ(shown[0].text, QStringLiteral("正在导出数据..."));
    EXPECT_EQ(shown[0].maximum, 1000);
    // Values set after the cancellation are recorded too, which shows how long a task went on.
    EXPECT_EQ(shown[0].values, (std::vector<qint64>{0, 256, 512, 768}));
    EXPECT_TRUE(shown[0].cancelled);
    EXPECT_FALSE(shown[1].cancelled);
    EXPECT_TRUE(shown[0].closed);
    EXPECT_TRUE(shown[1].closed);
    EXPECT_TRUE(script_->shown().empty()) << "a progress window is not a message box";
}

// Opening a file with the desktop's program says so when nothing can open it.
TEST(ShellOpen, ReportsAFileNothingCouldOpen)
{
    for (const bool desktopOpens : {true, false}) {
        SCOPED_TRACE(desktopOpens);
        ScopedScriptedDialogs dialogs;
        QList<QUrl> handed;
        // The opener holds references to local variables of this loop pass, so it has to be
        // replaced again before they go out of scope.
        const ShellOpener previous = setShellOpener([&](const QUrl& url) {
            handed << url;
            return desktopOpens;
        });
        const QString path = QStringLiteral("/tmp/图片 1.png");
        // Leading blanks are cut off before the path becomes a URL, and the opener's answer is
        // passed on as the result.
        EXPECT_EQ(ShellOpen(QStringLiteral("  ") + path), desktopOpens);
        // A blank name fails without a call to the opener and without a message: the checks below
        // find one URL and at most one text after both calls.
        EXPECT_FALSE(ShellOpen(QStringLiteral(" ")));
        setShellOpener(previous);
        EXPECT_EQ(handed, QList<QUrl>{QUrl::fromLocalFile(path)});
        if (desktopOpens) {
            EXPECT_TRUE(dialogs->texts().isEmpty());
        } else {
            ASSERT_EQ(dialogs->texts().size(), 1);
            EXPECT_TRUE(dialogs->texts()[0].contains(path));
            EXPECT_EQ(dialogs->last().caption, QStringLiteral("提示框"));
        }
    }
}

// ---- the desktop dialogs -------------------------------------------------

// Runs `act` on the next modal window once it is shown.
void onNextModal(std::function<void(QWidget*)> act)
{
    // The dialog call that follows blocks, but its event loop keeps running timers, so the action
    // happens while the window is open. Call this before the dialog is opened. The timer keeps
    // looking every 10 ms until some modal window appears, so each call needs one dialog to go
    // with it, and whatever `act` refers to must live until then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, so that events handled during the action cannot trigger
            // it a second time. The timer is deleted later because its own signal is still being
            // delivered.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Presses `which` on a message box; anything else is closed so the test cannot hang.
void clickButton(QWidget* modal, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    QAbstractButton* button = box ? box->button(which) : nullptr;
    // EXPECT and not ASSERT: the function has to go on and close the window, or the blocked dialog
    // call would never return.
    EXPECT_NE(button, nullptr) << "no such button on " << modal->metaObject()->className();
    if (button)
        button->click();
    else
        modal->close();
}

TEST(DesktopDialogs, QuestionsReturnWhichButtonWasPressed)
{
    std::unique_ptr<Dialogs> previous = Dialogs::install(nullptr);
    struct Case {
        QMessageBox::StandardButton button;
        bool yesNo;
        bool result;
    };
    // The two buttons that agree give true, the two that decline give false; yesNo picks the
    // function to call.
    const Case cases[] = {
        {QMessageBox::Ok, false, true},
        {QMessageBox::Cancel, false, false},
        {QMessageBox::Yes, true, true},
        {QMessageBox::No, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Filled while the box is open, because nothing of it is left to ask once the call has
        // returned.
        QString caption, text;
        onNextModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text = box->text();
            // Comes last, as pressing the button closes the box.
            clickButton(modal, c.button);
        });
        const bool result = c.yesNo ? dialogs().yesNo(QStringLiteral("确认"), QStringLiteral("继续吗?"))
                                    : dialogs().okCancel(QStringLiteral("确认"), QStringLiteral("继续吗?"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(caption, QStringLiteral("确认"));
        EXPECT_EQ(text, QStringLiteral("继续吗?"));
    }
    Dialogs::install(std::move(previous));
}

// A window in front, as the desktop's boxes expect one.
bool showActive(QWidget& window)
{
    window.resize(400, 300);
    window.show();
    // Asking for activation is not enough. The wait below handles events until the window really
    // is active and returns false if that does not happen in time.
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Every box speaks the program's language and belongs to the window in
// front, so it is centred on it instead of the screen's corner.
TEST(DesktopDialogs, ButtonsAreChineseAndTheBoxBelongsToTheActiveWindow)
{
    std::unique_ptr<Dialogs> previous = Dialogs::install(nullptr);
    QWidget window;
    ASSERT_TRUE(showActive(window));
    struct Case {
        const char* name;
        std::function<void()> ask;
        QStringList buttons;
    };
    const Case cases[] = {
        {"information", [] { dialogs().information(QStringLiteral("提示框"), QStringLiteral("x")); }, {QStringLiteral("确定")}},
        {"error", [] { dialogs().error(QStringLiteral("提示框"), QStringLiteral("x")); }, {QStringLiteral("确定")}},
        {"ok/cancel", [] { dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("x")); },
         {QStringLiteral("取消"), QStringLiteral("确定")}},
        {"yes/no", [] { dialogs().yesNo(QStringLiteral("确认框"), QStringLiteral("x")); },
         {QStringLiteral("否"), QStringLiteral("是")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offscreen platform gives the activation back to nobody when a box closes.
        QApplication::setActiveWindow(&window);
        QStringList buttons;
        QWidget* parent = nullptr;
        bool titleFits = false;
        onNextModal([&](QWidget* modal) {
            parent = modal->parentWidget();
            // A short text must not leave the caption too little title bar.
            const QString title = modal->windowTitle() + QStringLiteral(" — ") + Dialogs::applicationTitle();
            // Compares widths in pixels: caption, dash and application title together have to be
            // narrower than the box, even for a text as short as "x".
            titleFits = modal->width() > modal->fontMetrics().horizontalAdvance(title);
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text();
            }
            // Closing answers the question in some way, but ask() ignores the result, so any
            // button set can be handled alike.
            modal->close();
        });
        c.ask();
        // The order of the buttons depends on the platform's style. Both lists are sorted, so the
        // test compares which buttons there are and not where they stand.
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(parent, &window);
        EXPECT_TRUE(titleFits);
    }
    Dialogs::install(std::move(previous));
}

// A long task's window: it appears after a moment over the window in
// front, modal to it, speaks Chinese, and "取消" ends the task.
TEST(DesktopDialogs, ProgressShowsOverTheActiveWindowAndCancels)
{
    std::unique_ptr<Dialogs> previous = Dialogs::install(nullptr);
    QWidget window;
    ASSERT_TRUE(showActive(window));

    // The maximum of 3000000000 is larger than an int can hold (2147483647), while QProgressDialog
    // counts in int. The window therefore has to scale the values.
    std::unique_ptr<Progress> progress = dialogs().progress(QStringLiteral("保存数据到Excel文件"),
                                                            QStringLiteral("正在导出数据..."), 3000000000LL);
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr) << "the window belongs to the active window";
    EXPECT_TRUE(progress->setValue(0));
    EXPECT_FALSE(dialog->isVisible()) << "a quick task shows no window";
    QElapsedTimer waited;
    waited.start();
    // qSleep() handles no events, so the window can appear only through the setValue() calls, just
    // as in a long task that does not return to the event loop. The limit of 5 seconds keeps a
    // window that never appears from hanging the test.
    while (!dialog->isVisible() && waited.elapsed() < 5000) {
        EXPECT_TRUE(progress->setValue(1000));
        QTest::qSleep(20);
    }
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("保存数据到Excel文件"));
    EXPECT_EQ(dialog->labelText(), QStringLiteral("正在导出数据..."));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));

    // A maximum beyond int is shown in proportion.
    EXPECT_TRUE(progress->setValue(1500000000LL));
    // 1500000000 is half of 3000000000, so the scaled value has to be exactly half of the scaled
    // maximum.
    EXPECT_EQ(dialog->value() * 2, dialog->maximum());
    EXPECT_TRUE(progress->setValue(3000000000LL));
    EXPECT_TRUE(dialog->isVisible()) << "the task closes the window, not the last value";

    // The click by itself ends nothing. The task learns of it from the next setValue(), which
    // returns false, and is expected to stop then.
    cancel->click();
    EXPECT_FALSE(progress->setValue(3000000000LL));
    // Dropping the Progress object has to remove the window at once: no events are handled before
    // the search on the next line.
    progress.reset();
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
    Dialogs::install(std::move(previous));
}

// A task that cannot stop halfway: its window shows the current step and
// has no way to be closed or cancelled before the task drops it.
TEST(DesktopDialogs, ProgressOfATaskThatCannotStopStaysUp)
{
    std::unique_ptr<Dialogs> previous = Dialogs::install(nullptr);
    QWidget window;
    ASSERT_TRUE(showActive(window));

    // With a maximum of 0 there is no proportion to show, and Qt draws a busy bar instead.
    std::unique_ptr<Progress> progress = dialogs().progress(QStringLiteral("数据恢复"), QStringLiteral("正在恢复"), 0);
    // Called before the window becomes visible, so the user never sees a cancel button.
    progress->disallowCancel();
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (!dialog->isVisible() && waited.elapsed() < 5000) {
        progress->setValue(0);
        QTest::qSleep(20);
    }
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    progress->setText(QStringLiteral("已恢复 16.0 MB"));
    EXPECT_EQ(dialog->labelText(), QStringLiteral("已恢复 16.0 MB"));

    // Tries both ways a user could dismiss the window, the Escape key and closing it. Afterwards
    // setValue() must still report that the task goes on, and the window must still be there.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(progress->setValue(0));
    EXPECT_TRUE(dialog->isVisible());
    progress.reset();
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
    Dialogs::install(std::move(previous));
}

TEST(DesktopDialogs, FileDialogUsesTheConvertedFilterAndCancelGivesEmpty)
{
    std::unique_ptr<Dialogs> previous = Dialogs::install(nullptr);
    QStringList nameFilters;
    // Closing the dialog stands for the user's cancel, which has to come back as an empty name.
    onNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            nameFilters = dialog->nameFilters();
        modal->close();
    });
    const QString chosen =
        dialogs().saveFile(QStringLiteral("导出"), QStringLiteral("Excel (*.xls;*.xlsx)|*.xls;*.xlsx|TXT File (*.txt)|*.txt"));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(nameFilters, (QStringList{"Excel (*.xls *.xlsx)", "TXT File (*.txt)"}));
    Dialogs::install(std::move(previous));
}

TEST(DesktopDialogs, SeveralFileDialogReturnsEveryChosenFile)
{
    std::unique_ptr<Dialogs> previous = Dialogs::install(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files have to exist, because a dialog for existing files does not accept names it cannot
    // find.
    for (const char* name : {"a.mp3", "b.mp3"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList nameFilters;
    // Starts with a value other than the expected one, so the check below fails if the action
    // never saw a file dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        nameFilters = dialog->nameFilters();
        mode = dialog->fileMode();
        // Several names are given the way the name field takes them, each in quotes and separated
        // by a blank. They carry no folder, so they are resolved against the start folder passed
        // to openFiles().
        dialog->selectFile(QStringLiteral("\"a.mp3\" \"b.mp3\""));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
    });
    const QStringList chosen = dialogs().openFiles(QStringLiteral("打开"), QStringLiteral("MP3文件|*.mp3"), dir.path());
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(nameFilters, QStringList{"MP3文件 (*.mp3)"});
    EXPECT_EQ(chosen, (QStringList{dir.filePath("a.mp3"), dir.filePath("b.mp3")}));
    Dialogs::install(std::move(previous));
}

// A file dialog keeps its history (last folder, sidebar, column widths) in
// the user's Qt settings; the test main gives the tests a home of their own so
// running them never rewrites the settings of the user running them.
TEST(DesktopDialogs, FileDialogHistoryGoesToTheTestsOwnHome)
{
    // The user database gives the real home folder even when the HOME variable points elsewhere,
    // which is what this test has to tell apart.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString realHome = QDir::cleanPath(QFile::decodeName(user->pw_dir));
    const QString home = QDir::cleanPath(QDir::homePath());
    EXPECT_NE(home, realHome);
    // The slash is part of the comparison: without it "/home/ab" would count as lying inside
    // "/home/a".
    const auto inside = [](const QString& path, const QString& folder) {
        return path == folder || path.startsWith(folder + u'/');
    };
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(inside(config, home)) << config.toStdString();
    // The config folder can be set independently of the home folder, so it is checked against the
    // real one as well.
    EXPECT_FALSE(inside(config, realHome + QStringLiteral("/.config"))) << config.toStdString();

    const QString history = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    EXPECT_TRUE(inside(history, config)) << history.toStdString();
    // Earlier dialogs may have written this file already. Removing it makes its existence at the
    // end prove that the dialog below wrote it.
    QFile::remove(history);
    {
        // The dialog saves its history when it is destroyed, so the inner block has to end before
        // the check.
        QFileDialog dialog(nullptr, QStringLiteral("t"), QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    }
    EXPECT_TRUE(QFileInfo::exists(history)) << "the dialog wrote its history elsewhere";
}

} // namespace
} // namespace kx::ui
