// The waybill template designer driven through its controls: objects added,
// nudged, dragged and formatted, undo and redo, the variable list, the print
// offset, saving and closing with unsaved changes. No database.

#include "orders/WaybillDesignerForm1.h"
#include "orders/WaybillDesignerItems.h"

#include "fakes/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QGraphicsView>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kx::orders {

// Readable failures for the rectangles compared below.
inline void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " × " << r.height() << ")";
}

namespace {

using test::child;
using Kind = ui::ScriptedDialogs::Kind;

// The save dialog test compares this with the filter the designer passes, character for character,
// so changing it in the window means changing it here too.
const QString Filter = QStringLiteral("快递模板 (*.fr3)|*.fr3");

// A designer shown on a blank template that came from ReportFr3/空.fr3.
class WaybillDesignerTest : public ::testing::Test {
protected:
    // The blank template is handed over in memory. Its path names a file that does not exist, and
    // the save tests rely on that to notice if anything writes 空.fr3.
    void SetUp() override { open(WaybillTemplate{}, blankPath()); }

    // Can be called again in the middle of a test to replace the window. view_ is fetched anew
    // each time, and pointers taken from the earlier window are dead afterwards.
    void open(const WaybillTemplate& waybill, const QString& path)
    {
        // The old window is destroyed first. Assigning alone would build the new one while the old
        // still stood, leaving two windows to compete for focus.
        form_.reset();
        form_ = std::make_unique<TWaybillDesignerForm1>(waybill, path, reportDir());
        form_->show();
        // Mouse and key events and the mapping from scene to pixels need a window that is really
        // on screen with its layout done.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        view_ = child<QGraphicsView>(*form_, "PageView");
    }

    QString reportDir() const { return dir_.path(); }
    QString blankPath() const { return dir_.file(QStringLiteral("空.fr3")); }

    void click(const char* button) { child<QToolButton>(*form_, button)->click(); }
    void trigger(const char* action) { child<QAction>(*form_, action)->trigger(); }

    // Walks the scene on every call and takes the text object with that name. It gives null when
    // there is none, which the tests use to show that an object has left the page.
    WaybillTextItem* item(const QString& name) const
    {
        for (QGraphicsItem* i : view_->scene()->items())
            if (auto* text = dynamic_cast<WaybillTextItem*>(i); text && text->name() == name)
                return text;
        return nullptr;
    }
    // Replaces the selection through the scene, without mouse events, so selecting can never be
    // taken for a drag. Each name must exist, because the result of item() is used unchecked.
    void select(const QStringList& names)
    {
        view_->scene()->clearSelection();
        for (const QString& name : names)
            item(name)->setSelected(true);
    }
    // Reads the model, not the page. Tests that also compare item()->rectMm() check that the two
    // agree. The index is the position in texts, in the order of adding.
    QRectF rectOf(int index) const { return form_->waybill().texts.at(index).rectMm; }

    // Focus is taken back to the page first, since an earlier step may have left it in the text
    // box or a spin box, where arrows and Ctrl+Z would mean something else.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        view_->setFocus();
        QTest::keyClick(view_, Qt::Key(key), modifiers);
    }

    // The result is rounded to whole pixels, so a dragged distance differs slightly from the
    // millimetres asked for.
    QPoint toView(const QPointF& sceneMm) const { return view_->mapFromScene(sceneMm); }
    // A mouse drag on the page from one point to another, in millimetres.
    void drag(const QPointF& fromMm, const QPointF& toMm)
    {
        // A graphics view receives its mouse events on the viewport, and mapFromScene() gives
        // viewport coordinates.
        QWidget* viewport = view_->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, toView(fromMm));
        // Two moves instead of one jump. For a 10 mm drag the pointer is at 5 and then at 10, so
        // code that added each distance from the start to an already moved rectangle would end at
        // 15.
        QTest::mouseMove(viewport, toView((fromMm + toMm) / 2));
        QTest::mouseMove(viewport, toView(toMm));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, toView(toMm));
    }
    // The scene is in millimetres, so m11 is pixels per millimetre across. At 96 dpi and zoom 1 it
    // is about 3.78, which makes a pixel about 0.26 mm.
    double mmPerPixel() const { return 1 / view_->transform().m11(); }

    // Members are destroyed in reverse order, so the window goes first, while the scripted dialogs
    // and the folder still exist.
    test::TempDir dir_;
    // Answers are queued before the action that asks for them, because click() and trigger() do
    // not return until the window has handled the action.
    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TWaybillDesignerForm1> form_;
    // Owned by form_ and valid until the next open().
    QGraphicsView* view_ = nullptr;
};

TEST_F(WaybillDesignerTest, OpensAtTrueSizeWithItsCaption)
{
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("快递模板设计"));
    // An inch is 25.4 mm, so this scale draws a millimetre of the template as a millimetre on
    // screen. Both directions are checked because their resolutions may differ.
    EXPECT_DOUBLE_EQ(view_->transform().m11(), view_->logicalDpiX() / 25.4);
    EXPECT_DOUBLE_EQ(view_->transform().m22(), view_->logicalDpiY() / 25.4);
    click("ZoomInButton");
    click("ZoomInButton");
    // Each click multiplies by 1.25, and 1.25 × 1.25 = 1.5625.
    EXPECT_DOUBLE_EQ(form_->zoom(), 1.5625);
    EXPECT_DOUBLE_EQ(view_->transform().m11(), 1.5625 * view_->logicalDpiX() / 25.4);
    click("ZoomResetButton");
    EXPECT_DOUBLE_EQ(view_->transform().m11(), view_->logicalDpiX() / 25.4);
    // Zoom belongs to the view and not to the template, so it must not lead to a question about
    // saving.
    EXPECT_FALSE(form_->isModified());
}

TEST_F(WaybillDesignerTest, ShowsTheTemplateItCameFrom)
{
    WaybillTemplate waybill;
    // The only object is called Memo3 on purpose. Numbering by count would give Memo2 next and
    // numbering after the highest would give Memo4, while the test expects Memo1, the lowest free
    // number.
    waybill.texts.append({QStringLiteral("Memo3"), QRectF(12.5, 30, 50, 6), QStringLiteral("Noto Sans CJK SC"), 12,
                          true, false, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("[S01] [S02]")});
    // No file is written at this path, so what appears can only come from the template passed in.
    open(waybill, dir_.file(QStringLiteral("顺丰.fr3")));
    ASSERT_NE(item(QStringLiteral("Memo3")), nullptr);
    EXPECT_EQ(item(QStringLiteral("Memo3"))->rectMm(), QRectF(12.5, 30, 50, 6));

    // A new object never takes a name in use.
    click("AddTextButton");
    ASSERT_EQ(form_->waybill().texts.size(), 2);
    EXPECT_EQ(form_->waybill().texts[1].name, QStringLiteral("Memo1"));
    EXPECT_EQ(form_->waybill().texts[0], waybill.texts[0]);
}

TEST_F(WaybillDesignerTest, ArrowKeysNudgeTheSelectionByExactSteps)
{
    click("AddTextButton");
    click("AddTextButton");
    ASSERT_EQ(form_->waybill().texts.size(), 2);
    EXPECT_EQ(form_->waybill().texts[0].name, QStringLiteral("Memo1"));
    EXPECT_EQ(form_->waybill().texts[1].name, QStringLiteral("Memo2"));
    // A second object is not placed exactly over the first, where it would hide it.
    EXPECT_NE(rectOf(0), rectOf(1));
    const QRectF first = rectOf(0);
    const QRectF second = rectOf(1);
    EXPECT_TRUE(item(QStringLiteral("Memo2"))->isSelected()) << "a new object is selected";
    EXPECT_FALSE(item(QStringLiteral("Memo1"))->isSelected());

    // A plain arrow moves 0.5 mm and Shift makes it 5 mm. Across, that is 3 × 0.5 - 5 = -3.5, and
    // down it is 5 - 0.5 = 4.5. Halves are exact in binary, so repeated nudges do not drift.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Up);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(rectOf(1), second.translated(1.5 - 5, 5 - 0.5));
    EXPECT_EQ(item(QStringLiteral("Memo2"))->rectMm(), rectOf(1));
    EXPECT_EQ(rectOf(0), first);

    // Both selected: both move.
    select({QStringLiteral("Memo1"), QStringLiteral("Memo2")});
    key(Qt::Key_Down);
    EXPECT_EQ(rectOf(0), first.translated(0, 0.5));
    // One more step down takes the second object from 4.5 to 5 mm below its start, while its shift
    // across stays at -3.5.
    EXPECT_EQ(rectOf(1), second.translated(1.5 - 5, 5));

    // Nothing selected: the arrows leave the objects alone.
    view_->scene()->clearSelection();
    key(Qt::Key_Down);
    EXPECT_EQ(rectOf(0), first.translated(0, 0.5));
}

// Dragging with the mouse: the middle of an object moves it, a handle
// resizes it by its edges only, never below the minimum size.
TEST_F(WaybillDesignerTest, MouseMovesAndResizesByHandles)
{
    click("ZoomInButton");
    click("ZoomInButton");
    click("ZoomInButton"); // handles of a few pixels are under a millimetre wide
    click("AddTextButton");
    const QRectF start = rectOf(0); // 40 × 8 mm
    // Three zoom steps give 1.25³, about 1.95. At 96 dpi that is some 7.4 pixels per millimetre,
    // so this inset is about two pixels and rounding cannot put the press outside the object.
    const double inset = 0.3;       // inside the handle, clear of the border

    struct Case {
        const char* what;
        QPointF grab; // relative to the top left corner
        QPointF by;
        QRectF expected;
        // Chooses the undo text to expect, and whether the size has to stay exactly the same.
        bool resized;
    };
    const QRectF r = start;
    // The edge cases also pull sideways, and that part must be ignored: the right edge dragged by
    // (6, 4) only widens the object by 6. Pulling the left edge 60 mm across an object 40 mm wide
    // must stop at the minimum width with the right edge still in place, neither turning the
    // rectangle over nor pushing it along.
    const Case cases[] = {
        {"bottom right corner", {r.width() - inset, r.height() - inset}, {10, 5}, r.adjusted(0, 0, 10, 5), true},
        {"top left corner", {inset, inset}, {-4, -3}, r.adjusted(-4, -3, 0, 0), true},
        {"right edge", {r.width() - inset, r.height() / 2}, {6, 4}, r.adjusted(0, 0, 6, 0), true},
        {"top edge", {r.width() / 2, inset}, {7, 2}, r.adjusted(0, 2, 0, 0), true},
        {"left edge past the right one", {inset, r.height() / 2}, {60, 0},
         QRectF(r.right() - WaybillTextItem::MinimumSizeMm, r.top(), WaybillTextItem::MinimumSizeMm, r.height()), true},
        {"middle", {r.width() / 4, r.height() / 2}, {6, 3}, r.translated(6, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selected afresh for each case, so the result does not depend on what undo did to the
        // selection.
        select({QStringLiteral("Memo1")});
        const QPointF from = rectOf(0).topLeft() + c.grab;
        drag(from, from + c.by);
        const QRectF got = rectOf(0);
        // Press and release are each rounded by up to half a pixel, so the distance can be off by
        // one whole pixel. The other half is slack. At 96 dpi and this zoom the tolerance is about
        // 0.2 mm.
        const double tolerance = 1.5 * mmPerPixel(); // the mouse lands on whole pixels
        EXPECT_NEAR(got.left(), c.expected.left(), tolerance);
        EXPECT_NEAR(got.top(), c.expected.top(), tolerance);
        EXPECT_NEAR(got.right(), c.expected.right(), tolerance);
        EXPECT_NEAR(got.bottom(), c.expected.bottom(), tolerance);
        // The undo text names the last step, which shows whether the press was taken as a grab on
        // a handle or as a move.
        if (c.resized) {
            EXPECT_EQ(child<QAction>(*form_, "UndoAction")->text(), QStringLiteral("撤销 改变大小"));
        } else {
            EXPECT_EQ(child<QAction>(*form_, "UndoAction")->text(), QStringLiteral("撤销 移动"));
            // Compared without tolerance, because a move only shifts the rectangle and rounding of
            // the mouse must not reach its size.
            EXPECT_EQ(got.size(), start.size());
        }
        // Undo puts it back exactly, so every case starts from the same place.
        trigger("UndoAction");
        EXPECT_EQ(rectOf(0), start);
        EXPECT_EQ(item(QStringLiteral("Memo1"))->rectMm(), start);
    }

    // A click without moving changes nothing and adds no undo step.
    select({QStringLiteral("Memo1")});
    // Press, moves and release all land on the same pixel. The undo text below still names the
    // adding of the object, so no empty step was recorded.
    drag(start.center(), start.center());
    EXPECT_EQ(rectOf(0), start);
    EXPECT_EQ(child<QAction>(*form_, "UndoAction")->text(), QStringLiteral("撤销 添加文本"));
}

TEST_F(WaybillDesignerTest, FormatAppliesToEverySelectedObject)
{
    click("AddTextButton");
    click("AddTextButton");
    click("AddTextButton");
    // The object in the middle is left out, so formatting that ran over a range or over all
    // objects would show up in Memo2.
    select({QStringLiteral("Memo1"), QStringLiteral("Memo3")});

    auto* fonts = child<QFontComboBox>(*form_, "FontBox");
    ASSERT_GT(fonts->count(), 1);
    // Picks an entry other than the current one, since setting the same index again signals no
    // change. That is why at least two fonts are required above.
    fonts->setCurrentIndex(fonts->currentIndex() == 0 ? 1 : 0);
    // Read back from the box, because the installed fonts differ between machines.
    const QString family = fonts->currentFont().family();
    child<QDoubleSpinBox>(*form_, "SizeBox")->setValue(14.5);
    click("BoldButton");
    click("ItalicButton");
    click("AlignRightButton");
    click("AlignBottomButton");

    for (int i : {0, 2}) {
        const WaybillText& t = form_->waybill().texts[i];
        EXPECT_EQ(t.fontFamily, family);
        EXPECT_EQ(t.sizePt, 14.5);
        EXPECT_TRUE(t.bold);
        EXPECT_TRUE(t.italic);
        EXPECT_EQ(t.alignment, Qt::AlignRight | Qt::AlignBottom);
    }
    const WaybillText& untouched = form_->waybill().texts[1];
    // These are also the values a new object starts with: 10 pt, not bold, left and top.
    EXPECT_EQ(untouched.sizePt, 10);
    EXPECT_FALSE(untouched.bold);
    EXPECT_EQ(untouched.alignment, Qt::AlignLeft | Qt::AlignTop);

    // Centring vertically keeps the horizontal choice.
    click("AlignVCenterButton");
    // Horizontal and vertical alignment share one set of flags, so a button may replace only the
    // part for its own direction.
    EXPECT_EQ(form_->waybill().texts[0].alignment, Qt::AlignRight | Qt::AlignVCenter);
    // The controls show the format of the selected object.
    select({QStringLiteral("Memo2")});
    EXPECT_FALSE(child<QToolButton>(*form_, "BoldButton")->isChecked());
    EXPECT_TRUE(child<QToolButton>(*form_, "AlignLeftButton")->isChecked());
    EXPECT_TRUE(child<QToolButton>(*form_, "AlignTopButton")->isChecked());
    // Without a selection there is nothing to format.
    view_->scene()->clearSelection();
    EXPECT_FALSE(child<QToolButton>(*form_, "BoldButton")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(*form_, "DeleteButton")->isEnabled());
}

// Every kind of change is one step: Ctrl+Z walks back through the exact
// models, Ctrl+Y forward again.
TEST_F(WaybillDesignerTest, UndoAndRedoRestoreExactModels)
{
    // Holds the model before the first edit and after each one. Nine edits make ten entries, and
    // entry i is the state after i steps.
    QList<WaybillTemplate> states{form_->waybill()};
    auto step = [&](const std::function<void()>& edit) {
        edit();
        // An edit that changed nothing would store the same state twice, and the walk back could
        // then no longer tell one step from two.
        ASSERT_NE(form_->waybill(), states.last());
        states.append(form_->waybill());
    };
    step([&] { click("AddTextButton"); });
    step([&] { click("AddTextButton"); });
    step([&] { key(Qt::Key_Right); });
    step([&] { key(Qt::Key_Down, Qt::ShiftModifier); });
    step([&] {
        // The second object is still selected from being added, so its bottom right handle can be
        // grabbed.
        const QPointF corner = rectOf(1).bottomRight() - QPointF(0.3, 0.3);
        drag(corner, corner + QPointF(8, 3));
    });
    // Five key presses and one insertion have to merge. If they became several steps, the first
    // Ctrl+Z for this entry would stop at a half typed text and the comparison would fail.
    step([&] {
        auto* text = child<QPlainTextEdit>(*form_, "TextEdit");
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("From "));
        text->insertPlainText(QStringLiteral("寄件人")); // as an input method commits it
    });
    step([&] { child<QDoubleSpinBox>(*form_, "SizeBox")->setValue(16); });
    step([&] { click("AlignHCenterButton"); });
    step([&] {
        // Deletes the first object and not the last, so undo must put it back in front of Memo2.
        // The models are compared whole, order included.
        select({QStringLiteral("Memo1")});
        click("DeleteButton");
    });
    ASSERT_EQ(form_->waybill().texts.size(), 1);
    EXPECT_EQ(form_->waybill().texts[0].text, QStringLiteral("From 寄件人")) << "typing is one step";

    // The model now equals the last entry, so the walk begins one before it and ends at entry 0.
    for (int i = states.size() - 2; i >= 0; --i) {
        key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(form_->waybill(), states[i]) << "undo to state " << i;
        for (const WaybillText& t : form_->waybill().texts)
            EXPECT_EQ(item(t.name)->rectMm(), t.rectMm) << "the page shows the model";
    }
    // Undoing everything counts as unmodified again, even though all the steps can still be
    // redone.
    EXPECT_FALSE(form_->isModified());
    EXPECT_EQ(item(QStringLiteral("Memo1")), nullptr);
    for (int i = 1; i < states.size(); ++i) {
        key(Qt::Key_Y, Qt::ControlModifier);
        ASSERT_EQ(form_->waybill(), states[i]) << "redo to state " << i;
    }
    EXPECT_EQ(item(QStringLiteral("Memo1")), nullptr);
    EXPECT_NE(item(QStringLiteral("Memo2")), nullptr);
}

TEST_F(WaybillDesignerTest, VariableListInsertsAtTheCursor)
{
    auto* list = child<QListWidget>(*form_, "VariableList");
    auto* text = child<QPlainTextEdit>(*form_, "TextEdit");
    EXPECT_FALSE(text->isEnabled()) << "no object to write into";
    EXPECT_FALSE(list->isEnabled());

    click("AddTextButton");
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("From:"));
    QTextCursor cursor = text->textCursor();
    // Between "From" and the colon, so that text added at the end instead would be noticed.
    // textCursor() returns a copy, which takes effect only through setTextCursor().
    cursor.setPosition(4);
    text->setTextCursor(cursor);

    const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("F09 始发地"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found[0]);
    list->setFocus();
    // Return on the current entry inserts it. Only the part before the space goes into the text,
    // in square brackets: "F09 始发地" becomes [F09].
    QTest::keyClick(list, Qt::Key_Return);

    EXPECT_EQ(form_->waybill().texts[0].text, QStringLiteral("From[F09]:"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("From[F09]:"));
    // The cursor stood at 4 and [F09] has 5 characters, which makes 9.
    EXPECT_EQ(text->textCursor().position(), 9) << "the cursor follows the inserted name";
    EXPECT_TRUE(text->hasFocus());

    // Ctrl+Z in the box is the window's undo: the typing into this object
    // is one step.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    // The object itself must remain: the step undone covers the typing and the inserted variable,
    // not the adding before it.
    ASSERT_EQ(form_->waybill().texts.size(), 1);
    EXPECT_EQ(form_->waybill().texts[0].text, QString());
    EXPECT_EQ(text->toPlainText(), QString());
    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form_->waybill().texts[0].text, QStringLiteral("From[F09]:"));
    EXPECT_EQ(list->count(), 24);
    for (const QString& name : {QStringLiteral("S01 收件人姓名"), QStringLiteral("S10 (空)"),
                                QStringLiteral("FA 订单代码"), QStringLiteral("FE 保价费")})
        EXPECT_EQ(list->findItems(name, Qt::MatchExactly).size(), 1) << name.toStdString();
}

TEST_F(WaybillDesignerTest, PrintOffsetChangesTheOffsetOnly)
{
    click("AddTextButton");
    const QList<WaybillText> texts = form_->waybill().texts;
    dialogs_->answerFile(dir_.file(QStringLiteral("圆通")));
    trigger("SaveAsAction");
    // Without this save the added object alone would make the template modified, and the check
    // after setting the offset would prove nothing.
    ASSERT_FALSE(form_->isModified()); // start from a saved state

    child<QDoubleSpinBox>(*form_, "OffsetXBox")->setValue(1.5);
    child<QDoubleSpinBox>(*form_, "OffsetYBox")->setValue(-2);
    EXPECT_EQ(form_->waybill().printOffsetMm, QPointF(1.5, -2));
    EXPECT_EQ(form_->waybill().texts, texts);
    EXPECT_EQ(item(QStringLiteral("Memo1"))->rectMm(), texts[0].rectMm) << "the page does not move";
    EXPECT_TRUE(form_->isModified());
    // Setting the offset marks the template as modified but is no undo step: the next undo would
    // still take back the added text.
    EXPECT_EQ(child<QAction>(*form_, "UndoAction")->text(), QStringLiteral("撤销 添加文本"));
}

TEST_F(WaybillDesignerTest, SaveAsWritesTheModelIntoReportFolder)
{
    click("AddTextButton");
    auto* text = child<QPlainTextEdit>(*form_, "TextEdit");
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("[S01] [S02]"));
    text->insertPlainText(QStringLiteral(" 收件人"));
    child<QDoubleSpinBox>(*form_, "OffsetXBox")->setValue(0.5);

    // "保存" of the blank template asks for a name and never writes 空.fr3.
    dialogs_->answerFile(dir_.file(QStringLiteral("申通")));
    trigger("SaveAction");
    // Exactly one dialog, so saving succeeded without an error message or a further question.
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->last().kind, Kind::SaveFile);
    EXPECT_EQ(dialogs_->last().text, Filter);
    EXPECT_EQ(dialogs_->last().directory, reportDir());
    EXPECT_FALSE(QFile::exists(blankPath()));
    // The dialog answered with a bare 申通.fr3 name less its ending, and the designer adds .fr3
    // itself.
    const QString saved = dir_.file(QStringLiteral("申通.fr3"));
    EXPECT_EQ(form_->path(), saved);
    EXPECT_FALSE(form_->isModified());
    EXPECT_EQ(readWaybillTemplate(saved), form_->waybill());

    // Once named, "保存" writes there without asking.
    key(Qt::Key_Right);
    trigger("SaveAction");
    EXPECT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(readWaybillTemplate(saved), form_->waybill());
    // A new first object starts 10 mm from the left, and the nudge to the right adds 0.5.
    EXPECT_EQ(readWaybillTemplate(saved).texts[0].rectMm.left(), 10.5);

    // A name already ending in .fr3, any case, is kept.
    dialogs_->answerFile(dir_.file(QStringLiteral("韵达.FR3")));
    trigger("SaveAsAction");
    EXPECT_EQ(form_->path(), dir_.file(QStringLiteral("韵达.FR3")));
    EXPECT_EQ(readWaybillTemplate(form_->path()), form_->waybill());
}

TEST_F(WaybillDesignerTest, FailedOrCancelledSaveKeepsTheChanges)
{
    click("AddTextButton");
    // An empty answer stands for a cancelled dialog.
    dialogs_->answerFile(QString());
    trigger("SaveAsAction");
    EXPECT_EQ(form_->path(), blankPath());
    EXPECT_TRUE(form_->isModified());

    // A folder that cannot be made: a file stands where it would be.
    QFile blocker(dir_.file(QStringLiteral("文件")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir_.file(QStringLiteral("文件/中通.fr3"));
    dialogs_->answerFile(unwritable);
    trigger("SaveAsAction");
    EXPECT_EQ(dialogs_->last().kind, Kind::Error);
    EXPECT_FALSE(dialogs_->last().text.isEmpty());
    // The path changes only once the file is written. Otherwise the next "保存" would go to a name
    // that has never worked.
    EXPECT_EQ(form_->path(), blankPath());
    EXPECT_TRUE(form_->isModified());
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(WaybillDesignerTest, ClosingWithUnsavedChangesAsks)
{
    const QString question = QStringLiteral("模板已修改,保存吗?");
    const QString named = dir_.file(QStringLiteral("EMS.fr3"));
    struct Case {
        const char* what;
        bool edit;
        // Left empty when the question must not appear at all.
        std::optional<bool> yes; // the answer to the question, when asked
        // Two kinds of nothing: an empty optional means no save dialog is expected, while an
        // optional holding an empty name means the dialog appears and is cancelled.
        std::optional<QString> file; // the save dialog's answer, when shown
        bool closed;
        bool written;
    };
    const Case cases[] = {
        {"unchanged", false, {}, {}, true, false},
        {"discarded", true, false, {}, true, false},
        {"saved", true, true, named, true, true},
        {"save cancelled", true, true, QString(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "saved" case leaves this file behind, and the case after it would take it for its
        // own.
        QFile::remove(named);
        open(WaybillTemplate{}, blankPath());
        // Forgets the dialogs of the case before, so that the question found in texts() belongs to
        // this one.
        dialogs_->clear();
        if (c.edit)
            click("AddTextButton");
        // Queued in the order the window asks: first whether to save, then where.
        if (c.yes)
            dialogs_->answer(*c.yes);
        if (c.file)
            dialogs_->answerFile(*c.file);
        form_->close();
        EXPECT_EQ(form_->isVisible(), !c.closed);
        EXPECT_EQ(QFile::exists(named), c.written);
        EXPECT_EQ(dialogs_->texts().contains(question), c.yes.has_value());
        // Every queued answer must have been used, which catches a dialog that was expected but
        // never came.
        EXPECT_TRUE(dialogs_->scriptDone());
        if (c.written) {
            EXPECT_EQ(readWaybillTemplate(named), form_->waybill());
        }
    }
}

TEST_F(WaybillDesignerTest, BackgroundPictureFillsThePage)
{
    // A picture of 46 × 25 has slightly other proportions than the 230 × 127 mm page: 5 mm per
    // pixel across and 5.08 down. It is stretched to fill, not fitted.
    QImage image(46, 25, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const QString file = dir_.file(QStringLiteral("form.png"));
    ASSERT_TRUE(image.save(file));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    dialogs_->answerFile(file);
    click("BackgroundButton");
    const WaybillPicture* picture = form_->waybill().background();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->name, QStringLiteral("picture1"));
    EXPECT_EQ(picture->rectMm, QRectF(0, 0, 230, 127));
    // The template keeps the file's own bytes. A picture decoded and encoded again could differ.
    EXPECT_EQ(picture->data, bytes);
    EXPECT_EQ(picture->format, QStringLiteral("png"));

    // A second picture replaces the first, and a file that is no picture
    // changes nothing.
    dialogs_->answerFile(file);
    click("BackgroundButton");
    EXPECT_EQ(form_->waybill().pictures.size(), 1);
    const QString notPicture = dir_.file(QStringLiteral("notes.jpg"));
    QFile out(notPicture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The name ends in .jpg but the content is text, so the refusal has to come from reading the
    // data and not from the ending.
    out.write("not a picture");
    out.close();
    const WaybillTemplate before = form_->waybill();
    dialogs_->answerFile(notPicture);
    click("BackgroundButton");
    EXPECT_EQ(dialogs_->last().kind, Kind::Error);
    EXPECT_EQ(form_->waybill(), before);

    // One undo leads back to no picture at all, so neither choosing the same file again nor the
    // refused file left a step of its own.
    trigger("UndoAction");
    EXPECT_EQ(form_->waybill().background(), nullptr);
}

} // namespace
} // namespace kx::orders
