/*
 * Runs a record window that is either browsing a grid, inserting a record or editing the current
 * one. bind must come first: it takes the form's controls, connects them and loads the list. A
 * change of grid row fills the bound boxes at once and the code, picture and picker boxes shortly
 * after, through rowTimer_. Typing into a bound box sets rowEdited_, while filling_ marks changes
 * the window makes itself. Saving checks the boxes, asks, posts the row and reloads the list with
 * the last request; cancelling and closing share discardEdits.
 */
#include "masterdata/RecordWindow.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/DataModule1.h"
#include "db/BackgroundRead.h"
#include "db/RowEditor.h"
#include "data/Session.h"
#include "masterdata/Pickers.h"
#include "security/EduceForm1.h"
#include "ui/Colours.h"
#include "ui/FormLabels.h"
#include "ui/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/DateBox.h"
#include "widgets/MoneyBox.h"
#include "widgets/PickerBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kx::masterdata {
namespace {

const QString Caption = QStringLiteral("提示框");
const QString Question = QStringLiteral("确认框");
const QString AskSave = QStringLiteral("确认保存数据吗?");

// Gives null for an empty name and for a child of another type, so bind can look for a QLineEdit
// first and then for a QComboBox under the same name.
template <class Widget>
Widget* fieldBox(QObject* window, const QString& name)
{
    return name.isEmpty() ? nullptr : window->findChild<Widget*>(name);
}

} // namespace

QWidget* TRecordWindow::FieldBox::widget() const
{
    // The two pointer types do not convert to each other, so one is cast to the common base. With
    // neither set the result is null, which callers test for.
    return edit ? static_cast<QWidget*>(edit) : combo;
}

QString TRecordWindow::FieldBox::text() const
{
    if (edit)
        return edit->text();
    return combo ? combo->currentText() : QString();
}

// setEditText works on an editable combo and leaves its selected index alone; text() reads the
// result back through currentText.
void TRecordWindow::FieldBox::setText(const QString& text) const
{
    if (edit)
        edit->setText(text);
    else if (combo)
        combo->setEditText(text);
}

void TRecordWindow::FieldBox::clear() const
{
    if (edit)
        edit->clear();
    else if (combo)
        combo->setEditText(QString());
}

// The store refers to the config_ member, not to the moved-from parameter, so its configuration
// lives as long as the window.
TRecordWindow::TRecordWindow(RecordWindowConfig config, QWidget* parent)
    : QDialog(parent), config_(std::move(config)), store_(config_, db::mainConnection().get(), session().identity())
{
    // The object survives being closed; showEvent refreshes rights and drop-downs when it is shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    dropDownRead_ = new db::BackgroundRead(store_.connection(), this);
}

TRecordWindow::~TRecordWindow() = default;

void TRecordWindow::bind(const RecordControls& controls)
{
    c_ = controls;
    // A configuration that does not match its form must not reach the user:
    // a missing box would save its column as null on every edit.
    if (const QStringList problems = configurationProblems(config_, *this); !problems.isEmpty())
        throw std::logic_error(problems.join(QLatin1Char('\n')).toStdString());

    rowTimer_ = new QTimer(this);
    rowTimer_->setObjectName(QStringLiteral("Timer2"));
    // Starting a running timer begins its wait anew, so moving quickly through the grid looks up
    // the picker name and picture only where the user stops. Row changes at 0, 30 and 60 ms lead
    // to one call, at about 110 ms.
    rowTimer_->setSingleShot(true);
    rowTimer_->setInterval(50);
    connect(rowTimer_, &QTimer::timeout, this, [this] { showPlainValues(); });
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("Timer1"));
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, [this] { showServerTime(); });

    c_.grid->setColumns(config_.columns);
    c_.grid->setFooterSummaries({{QStringLiteral("ID"), widgets::SummaryKind::Count}});
    connect(c_.grid, &widgets::DataGrid::currentRowChanged, this, [this] { rowChanged(); });
    connect(c_.grid, &widgets::DataGrid::listComplete, this, &TRecordWindow::readDropDowns);

    connect(c_.add, &QPushButton::clicked, this, &TRecordWindow::AddClick);
    connect(c_.modify, &QPushButton::clicked, this, &TRecordWindow::ModifyClick);
    connect(c_.save, &QPushButton::clicked, this, &TRecordWindow::SaveClick);
    connect(c_.cancel, &QPushButton::clicked, this, &TRecordWindow::CancelClick);
    connect(c_.remove, &QPushButton::clicked, this, &TRecordWindow::DeleteClick);
    connect(c_.query, &QPushButton::clicked, this, &TRecordWindow::QueryClick);
    connect(c_.exportButton, &QPushButton::clicked, this, &TRecordWindow::ExportClick);
    connect(c_.exit, &QPushButton::clicked, this, &QDialog::close);
    connect(c_.loadPicture, &QPushButton::clicked, this, &TRecordWindow::LoadPictureClick);
    connect(c_.storePicture, &QPushButton::clicked, this, &TRecordWindow::StorePictureClick);
    connect(c_.clearPicture, &QPushButton::clicked, this, &TRecordWindow::ClearPictureClick);
    connect(c_.showPicture, &QCheckBox::toggled, this, [this] { showStoredPicture(); });
    connect(c_.showMasked, &QCheckBox::toggled, this, [this] { applyMask(); });
    // This signal follows typing as well as choosing, so the list reloads with each change of the
    // text. It also fires when the code fills the box, and without the filling_ test that would
    // start a reload too.
    connect(c_.filter, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!filling_)
            filterChosen(text);
    });
    if (c_.picker)
        connect(c_.picker, &widgets::PickerBox::buttonClicked, this, &TRecordWindow::PickerClick);
    // Enter in the search box searches. No button takes Enter: a dialog
    // makes its first auto-default button ("载入图片") the default one, and
    // Enter in any box would press it.
    connect(c_.search, &QLineEdit::returnPressed, this, &TRecordWindow::QueryClick);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Double-clicks: the search box and the filter reset the list, the
    // picture opens the stored file.
    c_.search->installEventFilter(this);
    // The line edit of an editable combo receives the double-click itself, so watching the combo
    // alone would miss it.
    if (c_.filter->lineEdit())
        c_.filter->lineEdit()->installEventFilter(this);
    c_.filter->installEventFilter(this);
    c_.picture->installEventFilter(this);

    for (const RecordField& field : config_.fields) {
        FieldBox box{field, fieldBox<QLineEdit>(this, field.box), nullptr, fieldBox<QLineEdit>(this, field.mask)};
        if (!box.edit)
            box.combo = fieldBox<QComboBox>(this, field.box);
        // A typed change of a bound box puts the row into editing.
        if (box.edit)
            connect(box.edit, &QLineEdit::textEdited, this, [this] { rowEdited_ = true; });
        else if (box.combo)
            connect(box.combo, &QComboBox::currentTextChanged, this, [this] {
                // Unlike textEdited, currentTextChanged also fires for changes made by code.
                // Without this test, showing another row would count as an edit.
                if (!filling_)
                    rowEdited_ = true;
            });
        // A money field needs a line edit, since the validator and the four-decimal display work
        // on box.edit. The validator is also how eventFilter recognises a money box when it gets
        // the focus.
        if (box.field.kind == FieldKind::Money) {
            // Digits, thousands separators and at most the column's four decimals.
            box.edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("-?[0-9,]*(\\.[0-9]{0,4})?")), box.edit));
            box.edit->installEventFilter(this);
        }
        if (box.field.role == FieldRole::Required)
            ui::setBoxColour(box.widget(), ui::requiredColour());
        else if (box.field.role == FieldRole::OneOfFour)
            ui::setBoxColour(box.widget(), ui::oneOfGroupColour());
        if (box.mask) {
            box.mask->setText(QStringLiteral("***"));
            box.mask->setEnabled(false);
        }
        boxes_.append(box);
    }
    ui::setBoxColour(c_.codeBox, ui::requiredColour());
    if (c_.picker)
        ui::setBoxColour(c_.picker->lineEdit(), ui::requiredColour());
    // Outside edit mode the record stays readable, only not editable.
    ui::setReadableWhenDisabled(c_.recordPanel);
    const QColor edit = ui::fromWindowsColour(session().editColour);
    for (QWidget* w : std::initializer_list<QWidget*>{c_.showPicture, c_.showMasked})
        ui::setPanelColour(w, edit);
    ui::setBoxColour(c_.picturePath, edit);
    c_.picturePath->setReadOnly(true);
    c_.idBox->setReadOnly(true);
    c_.preview->hide();
    clearPictureView();

    // The controls are put into browsing state before the first list is requested; its rows then
    // reach the boxes through rowChanged.
    setMode(RecordMode::Browse);
    reload({});
}

void TRecordWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and need no new reading of the drop-downs.
    if (!event->spontaneous())
        FormShow();
}

void TRecordWindow::FormShow()
{
    applyRights();
    fillDropDowns();
    applyMask();
    // The first tick comes a second later, so the time is also shown once directly.
    clockTimer_->start();
    showServerTime();
}

void TRecordWindow::showServerTime()
{
    c_.clock->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

void TRecordWindow::applyRights()
{
    const Session& s = session();
    // A right's name is the file's prefix plus one letter: with the prefix "P01", modifying needs
    // "P01A". Rights set visibility and setMode sets enabling, so a mode change does not bring
    // back a button hidden here.
    auto right = [&](const char* suffix) { return s.hasRight(config_.rightPrefix + QLatin1String(suffix)); };
    const bool modify = right("A");
    for (QWidget* w : std::initializer_list<QWidget*>{c_.modify, c_.loadPicture, c_.clearPicture, c_.storePicture})
        w->setVisible(modify);
    c_.add->setVisible(right("B"));
    c_.remove->setVisible(right("C"));
    c_.exportButton->setVisible(right("D"));
    c_.showMasked->setVisible(right("E"));
}

void TRecordWindow::fillDropDowns()
{
    // The order matters: showDropDowns takes the first result for the filter and the second, if
    // there is one, for the property box.
    std::vector<db::BoundSql> statements{store_.distinctStatement(config_.filterColumn)};
    if (c_.property && !config_.propertyColumn.isEmpty())
        statements.push_back(store_.distinctStatement(config_.propertyColumn));
    // A list that fits in a page answers at once; a large table's distinct
    // values follow in the background, so the window opens without them.
    const db::PagedList* list = c_.grid->pagedList();
    // A list that is still loading counts as large because its size is not known yet, and so does
    // one with exactly PageRows rows.
    const bool small = !list || (list->complete() && list->rowCount() < db::PagedList::PageRows);
    if (!small) {
        // After the list's own keys, which the user waits for first.
        dropDownStatements_ = std::move(statements);
        // When the keys and totals are already there, the read starts now. Otherwise the
        // statements wait until the grid's listComplete signal calls readDropDowns.
        if (list->complete() && list->totalsReady())
            readDropDowns();
        return;
    }
    std::vector<db::ResultSet> values;
    for (const db::BoundSql& q : statements)
        values.push_back(store_.connection().query(q.sql, q.params));
    showDropDowns(values);
}

void TRecordWindow::readDropDowns()
{
    if (dropDownStatements_.empty())
        return;
    // The exchange empties the waiting statements, so the listComplete of a later reload returns
    // early instead of reading the same values again.
    dropDownRead_->start(std::exchange(dropDownStatements_, {}),
                         [this](const std::vector<db::ResultSet>& values) { showDropDowns(values, true); });
}

void TRecordWindow::showDropDowns(const std::vector<db::ResultSet>& values, bool keepFilterText)
{
    // Clearing and refilling change the current text. Without this flag the filter would reload
    // the list, and a property box that is also a bound field would mark the row as edited.
    filling_ = true;
    // Values that arrive a moment after the window opened must not wipe
    // what the user has begun to type into the filter box meanwhile.
    const QString typed = keepFilterText ? c_.filter->currentText() : QString();
    c_.filter->clear();
    c_.filter->addItems(RecordStore::distinctValues(values.at(0)));
    // Adding items to an empty combo selects the first one. Resetting the index and then the text
    // keeps that value from appearing as if the user had chosen it.
    c_.filter->setCurrentIndex(-1);
    c_.filter->setEditText(typed);
    if (values.size() > 1) {
        // The property text is kept in both cases, since it belongs to the record on display and
        // not to the list of choices.
        const QString shown = c_.property->currentText();
        c_.property->clear();
        c_.property->addItems(RecordStore::distinctValues(values.at(1)));
        c_.property->setEditText(shown);
    }
    filling_ = false;
}

// Masked: the "***" boxes cover the values and the grid hides their columns.
void TRecordWindow::applyMask()
{
    const bool shown = c_.showMasked->isChecked();
    for (const FieldBox& box : boxes_) {
        if (!box.mask)
            continue;
        // Mask and value box swap places, so one of the two is hidden whenever the other is
        // visible. Fields without a mask are left alone.
        box.mask->setVisible(!shown);
        if (QWidget* value = box.widget())
            value->setVisible(shown);
    }
    for (const QString& column : config_.maskedColumns)
        c_.grid->setColumnVisible(column, shown);
}

void TRecordWindow::setMode(RecordMode mode)
{
    mode_ = mode;
    const ModeLook look = lookOf(mode, ui::fromWindowsColour(session().editColour));
    // Disabling the grid keeps the user from moving to another row while a record is being typed;
    // SaveClick takes the ID of the row to edit from the grid's current row. The exit button is
    // not listed and works in every mode.
    for (QWidget* w : std::initializer_list<QWidget*>{c_.filter, c_.search, c_.searchLabel, c_.query, c_.modify,
                                                      c_.exportButton, c_.add, c_.remove, c_.showPicture,
                                                      c_.loadPicture, c_.storePicture, c_.clearPicture, c_.grid})
        w->setEnabled(look.browsing);
    c_.recordPanel->setEnabled(look.recordPanel);
    c_.save->setEnabled(look.recordPanel);
    c_.cancel->setEnabled(look.recordPanel);
    ui::setPanelColour(c_.recordPanel, look.panelColour);
    ui::setPanelColour(c_.picturePanel, look.panelColour);
    ui::setBoxColour(c_.grid, look.gridColour);
}

void TRecordWindow::leaveEditMode()
{
    setMode(RecordMode::Browse);
    // Undoes ModifyClick, which disables the code box; otherwise the next insert could not take a
    // code. The boxes keep their texts here, and cancelChanges is what restores the stored ones.
    c_.codeBox->setEnabled(true);
    rowEdited_ = false;
}

// Without a current row the result is an invalid QVariant. During an insert this still reads the
// row selected before, not the new record.
QVariant TRecordWindow::current(const QString& column) const
{
    const int row = c_.grid->currentRow();
    if (row < 0)
        return {};
    return c_.grid->value(row, column);
}

void TRecordWindow::rowChanged()
{
    showBoundValues();
    rowTimer_->start();
}

void TRecordWindow::showBoundValues()
{
    filling_ = true;
    for (const FieldBox& box : boxes_) {
        const QVariant stored = current(box.field.column);
        // Dates and amounts replace this plain text with their display form. moneyBoxEntered
        // relies on the amount being shown exactly as moneyText gives it.
        QString text = db::value::toText(stored);
        if (box.field.kind == FieldKind::Date)
            text = widgets::dateText(stored);
        else if (box.field.kind == FieldKind::Money)
            text = widgets::moneyText(stored);
        box.setText(text);
    }
    c_.idBox->setText(db::value::toText(current(QStringLiteral("ID"))));
    filling_ = false;
}

void TRecordWindow::showPlainValues()
{
    c_.codeBox->setText(db::value::toText(current(config_.codeColumn)));
    c_.picturePath->setText(db::value::toText(current(config_.photoColumn)));
    if (c_.picker) {
        const QString code = db::value::toText(current(config_.pickerColumn));
        // The picker displays the name but carries the code. The code is what the change test
        // compares and what SaveClick stores.
        c_.picker->setCode(code);
        c_.picker->setText(pickerName(code));
    }
    showStoredPicture();
}

QString TRecordWindow::pickerName(const QString& code) const
{
    return store_.staffName(code);
}

void TRecordWindow::reload(const ListRequest& request, const QVariant& keepId)
{
    // An invalid keepId leaves this empty, meaning no particular row is to be kept. SaveClick
    // passes the ID of the row it has just posted.
    std::optional<qint64> keep;
    if (keepId.isValid())
        keep = db::value::toInt64(keepId);
    // The same list read again keeps its rows and scroll range while the
    // new keys are read; another request is a new list.
    if (c_.grid->pagedList() && request.kind == lastRequest_.kind && request.text == lastRequest_.text)
        c_.grid->refresh(keep);
    else
        c_.grid->setStatement(store_.connection(), store_.listStatement(request), keep);
    // The grid signals the new rows itself (currentRowChanged -> rowChanged).
    lastRequest_ = request;
}

// Until SaveClick posts, edits exist only in the boxes, so showing the grid's current row again
// undoes them. The plain boxes are filled directly here, without the timer's delay.
void TRecordWindow::cancelChanges()
{
    rowEdited_ = false;
    showBoundValues();
    showPlainValues();
}

bool TRecordWindow::changedBeyondBoundFields() const
{
    return rules::plainBoxesChanged(db::value::toText(current(config_.photoColumn)), c_.picturePath->text(),
                                    db::value::toText(current(config_.pickerColumn)),
                                    c_.picker ? c_.picker->code() : QString(), c_.picker != nullptr);
}

// The text the window would store for a column.
QString TRecordWindow::boxValue(const QString& column) const
{
    if (column == config_.codeColumn)
        return c_.codeBox->text();
    // The picker's code counts, not the name on display, so the required and duplicate tests see
    // the same value that is stored.
    if (c_.picker && column == config_.pickerColumn)
        return c_.picker->code();
    for (const FieldBox& box : boxes_) {
        if (box.field.column == column && box.widget())
            return box.text();
    }
    return {};
}

// A bound box's value as stored: an empty box is null, a date box a date.
QVariant TRecordWindow::storedValue(const RecordField& field) const
{
    const QString text = boxValue(field.column);
    // The old amount goes along so that the stored and typed forms can be related. On insert it is
    // left out, because the grid's current row is then another record.
    if (field.kind == FieldKind::Money)
        return widgets::moneyToStore(text, mode_ == RecordMode::Insert ? QVariant() : current(field.column));
    if (text.trimmed().isEmpty())
        return {};
    if (field.kind == FieldKind::Date)
        return widgets::dateToStore(text);
    return text;
}

void TRecordWindow::info(const QString& text) const
{
    ui::dialogs().information(Caption, text);
}

bool TRecordWindow::confirm(const QString& text) const
{
    return ui::dialogs().okCancel(Question, text);
}

void TRecordWindow::AddClick()
{
    // The grid keeps its current row during an insert, so code that compares with stored values
    // has to look at mode_ first.
    setMode(RecordMode::Insert);
    c_.codeBox->clear();
    if (c_.picker)
        c_.picker->clear();
    c_.picturePath->clear();
    // The new row starts empty.
    filling_ = true;
    for (const FieldBox& box : boxes_)
        box.clear();
    c_.idBox->clear();
    filling_ = false;
    rowEdited_ = false;
}

void TRecordWindow::ModifyClick()
{
    if (c_.grid->rowCount() == 0) {
        info(QStringLiteral("记录不存在,禁止修改!"));
        return;
    }
    // An empty reservedRecord turns the test off; compared as it stands, it would match a row
    // whose code is blank.
    if (!config_.reservedRecord.isEmpty() &&
        db::value::toText(current(config_.codeColumn)).trimmed() == config_.reservedRecord) {
        info(QStringLiteral("系统保留代码,禁止修改!"));
        return;
    }
    setMode(RecordMode::Edit);
    c_.codeBox->setEnabled(false); // a code never changes after insert
    rowEdited_ = false;
}

// A refused check returns with the mode and the typed texts unchanged, so the user can correct
// them and save again. Declining a question instead leaves edit mode and restores the stored
// values. Tests on the boxes alone come before those that query the database.
void TRecordWindow::SaveClick()
{
    const bool inserting = mode_ == RecordMode::Insert;
    const QString code = c_.codeBox->text();
    // 1. Reserved codes, only for a new record.
    if (inserting) {
        const QString refusal = rules::reservedCodeRefusal(code);
        if (!refusal.isEmpty()) {
            info(refusal);
            return;
        }
    }
    // 2. Nothing to write: leave quietly.
    if (!inserting && !rowEdited_ && !changedBeyondBoundFields()) {
        leaveEditMode();
        return;
    }
    // A date or an amount the column cannot hold is refused before anything
    // is asked, with everything typed left in place.
    if (!boxesStorable())
        return;
    // 3. The first question.
    if (!confirm(AskSave)) {
        leaveEditMode();
        cancelChanges();
        return;
    }
    // 4. Required boxes.
    if (!rules::requiredFilled(config_, [this](const QString& column) { return boxValue(column); })) {
        info(config_.requiredMessage);
        return;
    }
    // 5. A new code must be new.
    if (inserting && store_.codeExists(code)) {
        info(config_.codeExistsMessage);
        return;
    }
    // 6. The same name elsewhere asks once more.
    if (!config_.duplicateColumns.isEmpty()) {
        QMap<QString, QString> values;
        for (const QString& column : config_.duplicateColumns)
            values[column] = boxValue(column);
        // The blank test comes first and spares the query: with two duplicate columns, one filled
        // and one blank, nothing is counted and no warning appears. Unlike a code that exists
        // already, a duplicate name may still be saved after the second question.
        if (rules::duplicateTestApplies(values) && store_.duplicateCount(values, code) > 0) {
            info(config_.duplicateMessage);
            if (!confirm(AskSave)) {
                leaveEditMode();
                cancelChanges();
                return;
            }
        }
    }
    // 7. Post: the plain boxes go into the row, the picture path cut to
    // its column (the row editor cuts every other text to its width).
    db::RowEditor row(db::mainConnection().get(), config_.table);
    if (inserting)
        row.append();
    else
        row.edit(current(QStringLiteral("ID")));
    // storedValue reads mode_, so the values must be collected before leaveEditMode returns it to
    // Browse. Otherwise a new record's amount would be converted against that of the grid's
    // current row.
    for (const RecordField& field : config_.fields)
        row.setValue(field.column, storedValue(field));
    row.setValue(config_.codeColumn, code);
    if (c_.picker)
        row.setValue(config_.pickerColumn, c_.picker->code());
    row.setValue(config_.photoColumn, c_.picturePath->text());
    QVariant id;
    try {
        id = row.post();
    } catch (const db::SqlError& e) {
        // Another program saved the same code after step 5: the unique index
        // refused this row. Same answer as the test, and everything typed stays.
        if (!e.isUniqueViolation())
            throw;
        info(config_.codeExistsMessage);
        return;
    }
    // Reached only after a successful post. The drop-downs are filled again because the saved
    // record may bring a new filter or property value, and the list is read with the same request
    // as before.
    leaveEditMode();
    afterPost(row);
    fillDropDowns();
    reload(lastRequest_, id);
}

// Called in Browse mode but before the list is reloaded, so what was written has to be taken from
// the row editor; the grid has not been read again yet. Does nothing here.
void TRecordWindow::afterPost(const db::RowEditor&) {}

// Tries the label on the form, then the grid caption, then the column name, so a refusal names its
// field even when the form has no label beside the box.
QString TRecordWindow::fieldLabel(const FieldBox& box) const
{
    if (QLabel* label = ui::labelLeftOf(box.widget()))
        return label->text().trimmed();
    for (const widgets::GridColumn& column : config_.columns) {
        if (column.field.compare(box.field.column, Qt::CaseInsensitive) == 0)
            return column.caption;
    }
    return box.field.column;
}

// Stops at the first refused box and moves the focus there, so two bad boxes give one message per
// attempt. Combos are skipped, since only date and money texts are tested.
bool TRecordWindow::boxesStorable() const
{
    for (const FieldBox& box : boxes_) {
        if (!box.edit)
            continue;
        QString refusal;
        if (box.field.kind == FieldKind::Date && !widgets::dateAcceptable(box.edit->text()))
            refusal = QStringLiteral("日期无效,请按 yyyy-MM-dd 输入!");
        else if (box.field.kind == FieldKind::Money)
            refusal = widgets::moneyRefusal(box.edit->text(),
                                            mode_ == RecordMode::Insert ? QVariant() : current(box.field.column));
        if (refusal.isEmpty())
            continue;
        info(fieldLabel(box) + QStringLiteral(": ") + refusal);
        box.edit->setFocus();
        return false;
    }
    return true;
}

void TRecordWindow::CancelClick()
{
    discardEdits();
}

// Returns true once edit mode has been left and false when the user wants to go on typing, which
// makes reject keep the window open. An insert asks even if nothing was typed; an unchanged edit
// ends without a question.
bool TRecordWindow::discardEdits()
{
    if (mode_ != RecordMode::Insert && !rowEdited_ && !changedBeyondBoundFields()) {
        leaveEditMode();
        return true;
    }
    if (!confirm(QStringLiteral("放弃保存数据吗?")))
        return false;
    leaveEditMode();
    cancelChanges();
    return true;
}

// Every way of closing comes here: "退出", the title bar's close button
// (through closeEvent) and Esc. A record being typed is not thrown away
// without the question "放弃" asks; Cancel keeps the window open as it was.
void TRecordWindow::reject()
{
    if (mode_ != RecordMode::Browse && !discardEdits())
        return;
    QDialog::reject();
}

void TRecordWindow::DeleteClick()
{
    if (c_.grid->rowCount() == 0) {
        info(QStringLiteral("记录不存在,禁止删除!"));
        return;
    }
    const QString code = db::value::toText(current(config_.codeColumn));
    if (!config_.reservedRecord.isEmpty() && code.trimmed() == config_.reservedRecord) {
        info(QStringLiteral("系统保留代码,禁止删除!"));
        return;
    }
    // The first check that returns true ends the deletion, before the user is asked and before
    // anything is removed.
    for (const ReferenceCheck& check : config_.referenceChecks) {
        if (DataModule1->IsDel(check.table, check.column, code, check.message))
            return;
    }
    if (!confirm(QStringLiteral("确认删除记录吗?")))
        return;
    try {
        store_.removeRecord(code, current(QStringLiteral("ID")));
    } catch (const std::exception& e) {
        LogException(QStringLiteral("DeleteClick"), e);
        info(QStringLiteral("异常错误,删除记录失败!"));
        return;
    }
    // No ID is passed to keep, because the current row is the one just deleted.
    reload(lastRequest_);
    info(QStringLiteral("删除记录成功!"));
}

void TRecordWindow::QueryClick()
{
    const QString text = c_.search->text();
    // An empty text asks for the base list instead of an empty search, so repeating it matches the
    // last request and can refresh the rows in place.
    reload(text.isEmpty() ? ListRequest{} : ListRequest{ListRequest::Kind::Search, text});
}

// An empty text stays a filter request: with emptyFilterIsNull it lists the rows without a value,
// otherwise all rows the base list has. resetFilter asks for the base list in either case.
void TRecordWindow::filterChosen(const QString& text)
{
    reload({ListRequest::Kind::Filter, text});
}

void TRecordWindow::resetSearch()
{
    c_.search->clear();
    reload({});
}

void TRecordWindow::resetFilter()
{
    // Without the flag, emptying the box would first run filterChosen with an empty text, and a
    // needless list would be requested before the base list.
    filling_ = true;
    c_.filter->setCurrentIndex(-1);
    c_.filter->setEditText(QString());
    filling_ = false;
    reload({});
}

void TRecordWindow::ExportClick()
{
    if (!security::AskExportPassword())
        return;
    // The rows are owned here and lent to SaveGridDataToFile for the length of the call.
    const std::unique_ptr<ExportRows> rows = c_.grid->exportRows();
    DataModule1->SaveGridDataToFile(c_.grid->exportColumns(), *rows, 0);
}

void TRecordWindow::PickerClick()
{
    // bind connects this only when the form has a picker, so the pointer is used without a test.
    pickInto(*c_.picker, PickerKind::Staff);
}

// Entering a money box that still shows the stored value in its two
// decimal form shows all four decimals, so the user edits what is stored.
void TRecordWindow::moneyBoxEntered(QLineEdit* box)
{
    for (const FieldBox& money : boxes_) {
        if (money.field.kind != FieldKind::Money || money.edit != box)
            continue;
        const QVariant stored = mode_ == RecordMode::Insert ? QVariant() : current(money.field.column);
        // Text that differs from the display form was typed by the user and is left alone. A
        // stored 12.5025 shows as 12.50 and becomes 12.5025 on entry, while a typed 13 stays 13.
        // setText does not emit textEdited, so entering the box does not mark the row as edited.
        if (!db::value::isNull(stored) && box->text() == widgets::moneyText(stored))
            box->setText(widgets::moneyEditText(stored));
    }
}

bool TRecordWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed: it goes on to the handling at the end, so the box still receives
    // its focus normally.
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && box->validator())
            moneyBoxEntered(box);
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == c_.search) {
            resetSearch();
            return true;
        }
        // For a combo that is not editable lineEdit() is null and matches nothing, since watched
        // is an existing object. Returning true keeps the double-click from also selecting a word
        // in the box.
        if (watched == c_.filter || watched == c_.filter->lineEdit()) {
            resetFilter();
            return true;
        }
        if (watched == c_.picture) {
            PictureDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kx::masterdata
