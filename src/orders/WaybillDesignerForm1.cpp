/*
 * Edits a waybill template as text boxes over a background picture, on a page measured in
 * millimetres. waybill_ is the model: an edit of texts or pictures goes through change(), which
 * runs it on a copy and pushes the states before and after onto undo_. The push calls apply(),
 * which puts the content into waybill_, matches the scene to it with syncScene() and refreshes the
 * controls with showSelection(). Print offsets bypass this path and have their own modified flag.
 * Scene items are tied to texts by name, so names must stay unique. Saving writes waybill_ and
 * marks the current state as unmodified.
 */
#include "orders/WaybillDesignerForm1.h"

#include "orders/WaybillDesignerItems.h"
#include "ui/Dialogs.h"

#include "ui_WaybillDesignerForm1.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QUndoCommand>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace kx::orders {

namespace {

const QString Caption = QStringLiteral("快递模板设计");
// save() treats a file of this name as a starting point only and asks for a file name instead of
// writing to it.
const QString BlankFileName = QStringLiteral("空.fr3");
const QString DefaultFont = QStringLiteral("Noto Sans CJK SC");
constexpr double DefaultSizePt = 10;
constexpr double NudgeMm = 0.5;
constexpr double LargeNudgeMm = 5.0;
// Zooming multiplies or divides by this: from 100 % the next steps are 125 % and 156 % up, or 80 %
// down.
constexpr double ZoomStep = 1.25;
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 8.0;
// New objects: a line of text, placed down and to the right of the last one
// so that two new objects never hide each other.
const QSizeF NewTextSizeMm(40, 8);
constexpr double NewTextStepMm = 5;

// Finds the lowest free number: with Memo1 and Memo3 present it returns Memo2. Items, selection
// and edits are looked up by name, so two texts with one name would be treated as one object.
QString uniqueName(const QList<WaybillText>& texts)
{
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Memo%1").arg(n);
        if (std::none_of(texts.begin(), texts.end(), [&](const WaybillText& t) { return t.name == name; }))
            return name;
    }
}

} // namespace

// One undoable change: the page before and after. Consecutive text typing
// into the same object merges into one step.
class TWaybillDesignerForm1::ContentCommand : public QUndoCommand {
public:
    // Holds full copies of the content, so undoing needs no knowledge of what kind of edit was
    // made. form is not owned and must live as long as the undo stack uses the command.
    ContentCommand(TWaybillDesignerForm1* form, const QString& label, Content before, Content after,
                   const QString& mergeKey)
        : QUndoCommand(label), form_(form), before_(std::move(before)), after_(std::move(after)),
          mergeKey_(mergeKey)
    {
    }

    void undo() override { form_->apply(before_); }
    // QUndoStack::push() calls this at once; that first call is what carries a new change into the
    // form.
    void redo() override { form_->apply(after_); }
    // An id of -1 tells the stack never to merge. Commands with a key share id 1, and mergeWith()
    // then compares the keys.
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const ContentCommand*>(other);
        if (next->mergeKey_ != mergeKey_)
            return false;
        // before_ stays, so typing a, b and c into an empty text leaves one step that goes from
        // empty straight to abc.
        after_ = next->after_;
        // Typing a letter and deleting it again ends where it began; the stack then drops the
        // step, so undo never seems to do nothing.
        setObsolete(after_ == before_);
        return true;
    }

private:
    TWaybillDesignerForm1* form_;
    Content before_;
    Content after_;
    QString mergeKey_;
};

TWaybillDesignerForm1::TWaybillDesignerForm1(const WaybillTemplate& waybill, const QString& path,
                                             const QString& reportDir, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TWaybillDesignerForm1>()), waybill_(waybill), path_(path),
      reportDir_(reportDir)
{
    ui->setupUi(this);
    setWindowTitle(Caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* menuBar = new QMenuBar(this);
    layout()->setMenuBar(menuBar);
    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("文件"));
    saveAction_ = fileMenu->addAction(QStringLiteral("保存"), this, &TWaybillDesignerForm1::save);
    saveAction_->setObjectName(QStringLiteral("SaveAction"));
    saveAction_->setShortcut(QKeySequence::Save);
    saveAsAction_ = fileMenu->addAction(QStringLiteral("另存为"), this, &TWaybillDesignerForm1::saveAs);
    saveAsAction_->setObjectName(QStringLiteral("SaveAsAction"));
    QMenu* editMenu = menuBar->addMenu(QStringLiteral("编辑"));
    QAction* undoAction = undo_.createUndoAction(this, QStringLiteral("撤销"));
    undoAction->setObjectName(QStringLiteral("UndoAction"));
    undoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redoAction = undo_.createRedoAction(this, QStringLiteral("重做"));
    redoAction->setObjectName(QStringLiteral("RedoAction"));
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    // The shortcuts work with the menu bar hidden or not.
    addActions({saveAction_, undoAction, redoAction});

    scene_ = new QGraphicsScene(this);
    page_ = new WaybillPageItem;
    scene_->addItem(page_);
    ui->PageView->setScene(scene_);
    ui->PageView->setDragMode(QGraphicsView::RubberBandDrag);
    ui->PageView->setBackgroundBrush(QColor(0xE0, 0xE0, 0xE0));
    // Keys reach the view itself while wheel events reach its viewport, so eventFilter() has to
    // watch both.
    ui->PageView->installEventFilter(this);
    ui->PageView->viewport()->installEventFilter(this);
    connect(scene_, &QGraphicsScene::selectionChanged, this, &TWaybillDesignerForm1::showSelection);

    connect(ui->AddTextButton, &QToolButton::clicked, this, &TWaybillDesignerForm1::addText);
    connect(ui->DeleteButton, &QToolButton::clicked, this, &TWaybillDesignerForm1::deleteSelected);
    connect(ui->BackgroundButton, &QToolButton::clicked, this, &TWaybillDesignerForm1::chooseBackground);
    connect(ui->ZoomInButton, &QToolButton::clicked, this, &TWaybillDesignerForm1::zoomIn);
    connect(ui->ZoomOutButton, &QToolButton::clicked, this, &TWaybillDesignerForm1::zoomOut);
    connect(ui->ZoomResetButton, &QToolButton::clicked, this, &TWaybillDesignerForm1::zoomReset);

    // Set before the signals are connected, or loading the offsets would already mark the template
    // as modified.
    ui->OffsetXBox->setValue(waybill_.printOffsetMm.x());
    ui->OffsetYBox->setValue(waybill_.printOffsetMm.y());
    // Offsets are written straight into the template and are not undoable; the flag makes
    // isModified() notice them.
    connect(ui->OffsetXBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        waybill_.printOffsetMm.setX(value);
        offsetModified_ = true;
    });
    connect(ui->OffsetYBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        waybill_.printOffsetMm.setY(value);
        offsetModified_ = true;
    });

    connect(ui->FontBox, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        changeSelected(QStringLiteral("字体"), [&](WaybillText& t) { t.fontFamily = font.family(); });
    });
    // A size is taken once typed, not at each digit.
    ui->SizeBox->setKeyboardTracking(false);
    connect(ui->SizeBox, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        changeSelected(QStringLiteral("字号"), [&](WaybillText& t) { t.sizePt = size; });
    });
    connect(ui->BoldButton, &QToolButton::toggled, this, [this](bool on) {
        changeSelected(QStringLiteral("粗体"), [&](WaybillText& t) { t.bold = on; });
    });
    connect(ui->ItalicButton, &QToolButton::toggled, this, [this](bool on) {
        changeSelected(QStringLiteral("斜体"), [&](WaybillText& t) { t.italic = on; });
    });
    // The button ids are the Qt alignment flags themselves, so an id converts straight back to an
    // alignment in the handlers, and showSelection() can find a button by its flag.
    horizontal_ = new QButtonGroup(this);
    horizontal_->addButton(ui->AlignLeftButton, int(Qt::AlignLeft));
    horizontal_->addButton(ui->AlignHCenterButton, int(Qt::AlignHCenter));
    horizontal_->addButton(ui->AlignRightButton, int(Qt::AlignRight));
    vertical_ = new QButtonGroup(this);
    vertical_->addButton(ui->AlignTopButton, int(Qt::AlignTop));
    vertical_->addButton(ui->AlignVCenterButton, int(Qt::AlignVCenter));
    vertical_->addButton(ui->AlignBottomButton, int(Qt::AlignBottom));
    // idClicked comes from user clicks only, so showSelection() can check a button without
    // starting an edit. The mask clears just the horizontal part: bottom right becomes bottom
    // centre and keeps its bottom.
    connect(horizontal_, &QButtonGroup::idClicked, this, [this](int id) {
        changeSelected(QStringLiteral("对齐"), [&](WaybillText& t) {
            t.alignment = (t.alignment & ~Qt::AlignHorizontal_Mask) | Qt::Alignment(id);
        });
    });
    connect(vertical_, &QButtonGroup::idClicked, this, [this](int id) {
        changeSelected(QStringLiteral("对齐"), [&](WaybillText& t) {
            t.alignment = (t.alignment & ~Qt::AlignVertical_Mask) | Qt::Alignment(id);
        });
    });

    // The undo stack of the window undoes typing too; the box's own would
    // compete for Ctrl+Z.
    ui->TextEdit->setUndoRedoEnabled(false);
    ui->TextEdit->installEventFilter(this);
    connect(ui->TextEdit, &QPlainTextEdit::textChanged, this, &TWaybillDesignerForm1::textEdited);
    for (const auto& [code, meaning] : variables()) {
        auto* item = new QListWidgetItem(code + QLatin1Char(' ') + meaning, ui->VariableList);
        item->setData(Qt::UserRole, code);
    }
    connect(ui->VariableList, &QListWidget::itemActivated, this, &TWaybillDesignerForm1::insertVariable);

    // The items must exist before the controls are set from them; with nothing selected yet,
    // showSelection() leaves the text controls disabled.
    syncScene();
    showSelection();
    applyZoom();
}

TWaybillDesignerForm1::~TWaybillDesignerForm1()
{
    // The scene deselects its items as it goes, after the window's own
    // members are gone.
    disconnect(scene_, nullptr, this, nullptr);
}

// Codes offered for insertion. They must stay in step with what
// TSalesOrderForm1::waybillVariable() answers, or a template could name a variable that printing
// does not know.
const QList<QPair<QString, QString>>& TWaybillDesignerForm1::variables()
{
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("S01"), QStringLiteral("收件人姓名")},
        {QStringLiteral("S02"), QStringLiteral("收件人移动电话")},
        {QStringLiteral("S03"), QStringLiteral("收件人其他电话")},
        {QStringLiteral("S04"), QStringLiteral("省")},
        {QStringLiteral("S05"), QStringLiteral("市")},
        {QStringLiteral("S06"), QStringLiteral("县")},
        {QStringLiteral("S07"), QStringLiteral("区/镇")},
        {QStringLiteral("S08"), QStringLiteral("单位名称")},
        {QStringLiteral("S09"), QStringLiteral("产品发往")},
        {QStringLiteral("S10"), QStringLiteral("(空)")},
        {QStringLiteral("F01"), QStringLiteral("寄件人姓名")},
        {QStringLiteral("F02"), QStringLiteral("移动电话")},
        {QStringLiteral("F03"), QStringLiteral("其他电话")},
        {QStringLiteral("F04"), QStringLiteral("省")},
        {QStringLiteral("F05"), QStringLiteral("市")},
        {QStringLiteral("F06"), QStringLiteral("县")},
        {QStringLiteral("F07"), QStringLiteral("区/镇")},
        {QStringLiteral("F08"), QStringLiteral("单位名称")},
        {QStringLiteral("F09"), QStringLiteral("始发地")},
        {QStringLiteral("FA"), QStringLiteral("订单代码")},
        {QStringLiteral("FB"), QStringLiteral("内件品名")},
        {QStringLiteral("FC"), QStringLiteral("数量")},
        {QStringLiteral("FD"), QStringLiteral("寄件日期")},
        {QStringLiteral("FE"), QStringLiteral("保价费")},
    };
    return list;
}

// Undoing back to the saved state counts as unmodified again. A changed offset does not: its flag
// stays set until a save succeeds, even if the old value is typed back.
bool TWaybillDesignerForm1::isModified() const
{
    return offsetModified_ || !undo_.isClean();
}

// Called by undo and redo. The order matters: the scene is matched to the new texts first, as
// showSelection() asks its items what is selected.
void TWaybillDesignerForm1::apply(const Content& content)
{
    waybill_.texts = content.texts;
    waybill_.pictures = content.pictures;
    syncScene();
    showSelection();
}

// An edit that changes nothing leaves no undo step, so callers such as deleteSelected() need not
// check for an empty selection first. waybill_ itself stays untouched until the push runs the
// command.
void TWaybillDesignerForm1::change(const QString& label, const std::function<void(Content&)>& edit,
                                   const QString& mergeKey)
{
    const Content before = content();
    Content after = before;
    edit(after);
    if (after == before)
        return;
    undo_.push(new ContentCommand(this, label, before, std::move(after), mergeKey));
}

void TWaybillDesignerForm1::changeSelected(const QString& label, const std::function<void(WaybillText&)>& edit)
{
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    change(label, [&](Content& c) {
        for (WaybillText& t : c.texts)
            if (names.contains(t.name))
                edit(t);
    });
}

// Takes the rectangles of all items, not just the one released, so a group dragged together
// becomes one step. It runs inside that item's own signal, which works because no text is removed
// here and syncScene() therefore does not delete the item.
void TWaybillDesignerForm1::commitDrag(bool resized)
{
    change(resized ? QStringLiteral("改变大小") : QStringLiteral("移动"), [&](Content& c) {
        for (WaybillText& t : c.texts)
            if (const WaybillTextItem* item = items_.value(t.name))
                t.rectMm = item->rectMm();
    });
}

// New texts get an item, known ones are updated and items without a text are deleted. Keeping the
// known items also keeps their selection across an undo or a property change.
void TWaybillDesignerForm1::syncScene()
{
    // Deleting a selected item changes the selection; with the signal let through, showSelection()
    // would run on a half-updated map. Callers run it themselves afterwards.
    const QSignalBlocker blocker(scene_);
    page_->setPage(waybill_.widthMm, waybill_.heightMm);
    page_->setPicture(waybill_.background());

    QSet<QString> present;
    for (int i = 0; i < waybill_.texts.size(); ++i) {
        const WaybillText& text = waybill_.texts[i];
        present.insert(text.name);
        // A reference into the map: for a new name the lookup inserts a null pointer, and the
        // assignment below fills that same slot.
        WaybillTextItem*& item = items_[text.name];
        if (!item) {
            item = new WaybillTextItem(text);
            scene_->addItem(item);
            connect(item, &WaybillTextItem::released, this, &TWaybillDesignerForm1::commitDrag);
        } else {
            item->setText(text);
        }
        item->setZValue(i);
    }
    for (auto it = items_.begin(); it != items_.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = items_.erase(it);
    }
    scene_->setSceneRect(QRectF(0, 0, waybill_.widthMm, waybill_.heightMm).adjusted(-10, -10, 10, 10));
}

QStringList TWaybillDesignerForm1::selectedNames() const
{
    QStringList names;
    // In model order, so that "the first selected" is stable.
    for (const WaybillText& t : waybill_.texts)
        if (const WaybillTextItem* item = items_.value(t.name); item && item->isSelected())
            names << t.name;
    return names;
}

// Sets the controls from the first selected text. With several selected they show its values, but
// an edit then goes to all of them.
void TWaybillDesignerForm1::showSelection()
{
    const QStringList names = selectedNames();
    const WaybillText* first = nullptr;
    for (const WaybillText& t : waybill_.texts)
        if (!names.isEmpty() && t.name == names.first())
            first = &t;

    ui->DeleteButton->setEnabled(first);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->FontBox, ui->SizeBox, ui->BoldButton, ui->ItalicButton, ui->AlignLeftButton, ui->AlignHCenterButton,
             ui->AlignRightButton, ui->AlignTopButton, ui->AlignVCenterButton, ui->AlignBottomButton})
        w->setEnabled(first);
    // One object's text at a time.
    ui->TextEdit->setEnabled(names.size() == 1);
    ui->VariableList->setEnabled(names.size() == 1);

    // Without the blockers, filling the controls would count as an edit: the first text's font and
    // size would be written to all selected texts.
    const QSignalBlocker b1(ui->FontBox), b2(ui->SizeBox), b3(ui->BoldButton), b4(ui->ItalicButton),
        b5(ui->TextEdit);
    if (!first) {
        ui->TextEdit->clear();
        return;
    }
    ui->FontBox->setCurrentFont(QFont(first->fontFamily));
    ui->SizeBox->setValue(first->sizePt);
    ui->BoldButton->setChecked(first->bold);
    ui->ItalicButton->setChecked(first->italic);
    if (QAbstractButton* b = horizontal_->button(int(first->alignment & Qt::AlignHorizontal_Mask)))
        b->setChecked(true);
    if (QAbstractButton* b = vertical_->button(int(first->alignment & Qt::AlignVertical_Mask)))
        b->setChecked(true);
    const QString text = names.size() == 1 ? first->text : QString();
    // Replacing the same text would put the cursor back to the start while
    // the user types.
    if (ui->TextEdit->toPlainText() != text)
        ui->TextEdit->setPlainText(text);
}

// Runs at each change of the text box. The name as merge key joins continued typing in one text,
// while typing in another starts a new step.
void TWaybillDesignerForm1::textEdited()
{
    const QStringList names = selectedNames();
    if (names.size() != 1)
        return;
    const QString text = ui->TextEdit->toPlainText();
    change(
        QStringLiteral("修改文本"),
        [&](Content& c) {
            for (WaybillText& t : c.texts)
                if (t.name == names.first())
                    t.text = text;
        },
        names.first());
}

// Puts the code in brackets at the cursor, S01 as [S01]. The insertion raises textChanged, so it
// reaches the template and the undo stack through textEdited().
void TWaybillDesignerForm1::insertVariable(QListWidgetItem* item)
{
    if (!item || !ui->TextEdit->isEnabled())
        return;
    ui->TextEdit->insertPlainText(QLatin1Char('[') + item->data(Qt::UserRole).toString() + QLatin1Char(']'));
    ui->TextEdit->setFocus();
}

void TWaybillDesignerForm1::addText()
{
    WaybillText text;
    text.name = uniqueName(waybill_.texts);
    // Three texts already there give a step of 15, so the new one starts at 25, 25 mm. The steps
    // begin again at 10, 10 mm after every ten texts.
    const double step = NewTextStepMm * (waybill_.texts.size() % 10);
    text.rectMm = QRectF(QPointF(10 + step, 10 + step), NewTextSizeMm);
    text.fontFamily = DefaultFont;
    text.sizePt = DefaultSizePt;
    change(QStringLiteral("添加文本"), [&](Content& c) { c.texts.append(text); });

    scene_->clearSelection();
    // The item exists already: change() pushed the command, and apply() ran syncScene().
    if (WaybillTextItem* item = items_.value(text.name))
        item->setSelected(true);
    ui->TextEdit->setFocus();
}

void TWaybillDesignerForm1::deleteSelected()
{
    const QStringList names = selectedNames();
    change(QStringLiteral("删除"), [&](Content& c) {
        c.texts.removeIf([&](const WaybillText& t) { return names.contains(t.name); });
    });
}

void TWaybillDesignerForm1::nudge(double dxMm, double dyMm)
{
    changeSelected(QStringLiteral("移动"), [&](WaybillText& t) { t.rectMm.translate(dxMm, dyMm); });
}

void TWaybillDesignerForm1::chooseBackground()
{
    const QString file = ui::dialogs().choosePicture(QStringLiteral("背景图片"));
    if (file.isEmpty())
        return;
    QFile in(file);
    // A file that cannot be opened gives empty data, which fails the image test below and so gets
    // the same message.
    const QByteArray data = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    // Decoding is only a test; the template keeps the file's original bytes.
    if (QImage::fromData(data).isNull()) {
        ui::dialogs().error(QStringLiteral("提示框"), QStringLiteral("无法读取图片\"%1\"").arg(file));
        return;
    }
    QString format = QFileInfo(file).suffix().toLower();
    if (format.isEmpty())
        format = QString::fromLatin1(QImageReader::imageFormat(file));
    change(QStringLiteral("背景图片"), [&](Content& c) {
        WaybillPicture picture;
        picture.rectMm = QRectF(0, 0, waybill_.widthMm, waybill_.heightMm);
        picture.data = data;
        picture.format = format;
        // A picture of the same name, ignoring case, is replaced in its place and keeps its
        // spelling of the name, so choosing again does not pile up backgrounds.
        for (WaybillPicture& p : c.pictures) {
            if (p.name.compare(picture.name, Qt::CaseInsensitive) == 0) {
                picture.name = p.name;
                p = picture;
                return;
            }
        }
        c.pictures.append(picture);
    });
}

// Path and modified state change only after a successful write. On failure the error is shown,
// unsaved changes still count as unsaved and the old path is kept.
bool TWaybillDesignerForm1::writeTo(const QString& path)
{
    try {
        writeWaybillTemplate(path, waybill_);
    } catch (const WaybillTemplateError& e) {
        ui::dialogs().error(QStringLiteral("提示框"), e.message());
        return false;
    } catch (const std::exception& e) {
        ui::dialogs().error(QStringLiteral("提示框"), QString::fromUtf8(e.what()));
        return false;
    }
    path_ = path;
    undo_.setClean();
    offsetModified_ = false;
    return true;
}

bool TWaybillDesignerForm1::save()
{
    if (path_.isEmpty() || QFileInfo(path_).fileName() == BlankFileName)
        return saveAs();
    return writeTo(path_);
}

bool TWaybillDesignerForm1::saveAs()
{
    QString file = ui::dialogs().saveFile(QStringLiteral("另存为"), QStringLiteral("快递模板 (*.fr3)|*.fr3"), reportDir_);
    if (file.isEmpty())
        return false;
    if (!file.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
        file += QStringLiteral(".fr3");
    return writeTo(file);
}

// The scale is set afresh from zoom_, not multiplied onto the old one. At 96 dpi and 100 % a
// millimetre takes 96 / 25.4, about 3.78 pixels.
void TWaybillDesignerForm1::applyZoom()
{
    // Scene units are millimetres: at 100 % a millimetre of the page is a
    // millimetre of the screen.
    ui->PageView->setTransform(QTransform::fromScale(zoom_ * ui->PageView->logicalDpiX() / 25.4,
                                                     zoom_ * ui->PageView->logicalDpiY() / 25.4));
    ui->ZoomLabel->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    scene_->update();
}

void TWaybillDesignerForm1::zoomIn()
{
    // Nine steps up from 100 % give 745 %; the tenth would be 931 % and stops at 800 %. The next
    // step out then gives 640 %.
    zoom_ = std::min(zoom_ * ZoomStep, MaxZoom);
    applyZoom();
}

void TWaybillDesignerForm1::zoomOut()
{
    zoom_ = std::max(zoom_ / ZoomStep, MinZoom);
    applyZoom();
}

void TWaybillDesignerForm1::zoomReset()
{
    zoom_ = 1.0;
    applyZoom();
}

bool TWaybillDesignerForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The text box claims Ctrl+Z for an undo of its own, which is off: the
    // window's undo, which knows the typing, takes the keys instead.
    if (watched == ui->TextEdit && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : actions()) {
            if (action->shortcuts().contains(pressed) && action != saveAction_) {
                // An ignored override lets the key go on as a shortcut, which triggers the
                // window's undo or redo action.
                event->ignore();
                return true;
            }
        }
    }
    if (watched == ui->PageView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const double step = (key->modifiers() & Qt::ShiftModifier) ? LargeNudgeMm : NudgeMm;
        double dx = 0;
        double dy = 0;
        switch (key->key()) {
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        case Qt::Key_Up: dy = -step; break;
        case Qt::Key_Down: dy = step; break;
        case Qt::Key_Delete: deleteSelected(); return true;
        default: return QDialog::eventFilter(watched, event);
        }
        // Without a selection the arrows scroll the page.
        if (selectedNames().isEmpty())
            return QDialog::eventFilter(watched, event);
        nudge(dx, dy);
        return true;
    }
    if (watched == ui->PageView->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            wheel->angleDelta().y() > 0 ? zoomIn() : zoomOut();
            // Swallowed, so the view does not scroll while zooming.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// True means the window may close. A no to saving closes without it; a save that is cancelled or
// fails returns false and keeps the window and its changes.
bool TWaybillDesignerForm1::confirmClose()
{
    if (!isModified())
        return true;
    if (!ui::dialogs().yesNo(QStringLiteral("确认框"), QStringLiteral("模板已修改,保存吗?")))
        return true;
    return save();
}

// The close button ends here too: QDialog's close event rejects the dialog
// and stays open when the dialog is still shown afterwards.
void TWaybillDesignerForm1::reject()
{
    if (confirmClose())
        QDialog::reject();
}

} // namespace kx::orders
