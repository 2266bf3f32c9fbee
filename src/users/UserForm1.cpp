/*
 * Runs the dialog that lists the accounts of the Land table and edits one account's data and
 * rights. A change of the grid's current row starts a short timer, whose handler reads that row
 * into row_ and fills the boxes from it. row_ is then the baseline that saving and cancelling
 * compare the boxes with. editing_ decides which controls are live, and adding_ tells a new
 * account from a stored one. The rights travel as one string of codes, collected from a table of
 * check boxes that is built once in the constructor.
 */
#include "users/UserForm1.h"

#include "ui_UserForm1.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/DataModule1.h"
#include "data/GridExport.h"
#include "data/Session.h"
#include "masterdata/Pickers.h"
#include "security/EduceForm1.h"
#include "ui/Colours.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

namespace kx::users {

using namespace security;

namespace {

const QString Caption = QStringLiteral("提示框");
const QString Question = QStringLiteral("确认框");

db::Connection& connection() { return db::mainConnection().get(); }

// Captions hold Chinese text and are decoded as UTF-8; field names are plain ASCII column names,
// so Latin-1 is enough for them.
widgets::GridColumn column(const char* field, const char* caption, bool visible = true)
{
    widgets::GridColumn c;
    c.field = QLatin1String(field);
    c.caption = QString::fromUtf8(caption);
    c.visible = visible;
    return c;
}

// row_ is empty while an account is being added or when none is current; an invalid value is
// returned then instead of reading row 0.
QVariant rowValue(const db::ResultSet& rs, const char* column)
{
    return rs.isEmpty() ? QVariant() : rs.valueAt(0, QLatin1String(column));
}

QString rowText(const db::ResultSet& rs, const char* column)
{
    return db::value::toText(rowValue(rs, column));
}

// The name of the staff member with this code; empty when there is none.
QString staffName(const QString& code)
{
    if (code.isEmpty())
        return {};
    return db::value::toText(
        connection().scalar(QStringLiteral("SELECT staName FROM StaffFile WHERE staID = ?"), {code}));
}

// The Land row of this LandID as it now is; no row for no id.
db::ResultSet landRow(std::optional<qint64> id)
{
    return id ? connection().query(QStringLiteral("SELECT * FROM Land WHERE LandID = ?"), {*id}) : db::ResultSet();
}

// Tells whether a right's box is shown in this kind of installation. Never counts as shown too:
// buildRightBoxes disables that box instead of hiding it.
bool availableHere(const RightCode& r)
{
    switch (r.availability) {
    case RightAvailability::Always:
    case RightAvailability::Never:
        return true;
    case RightAvailability::EmbeddedOnly:
        return session().isEmbedded();
    case RightAvailability::ServerOnly:
        return !session().isEmbedded();
    }
    return true;
}

} // namespace

TUserForm1::TUserForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TUserForm1>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ui->mainLayout->setStretch(1, 1);
    rowTimer_ = new QTimer(this);
    rowTimer_->setObjectName(QStringLiteral("Timer1"));
    rowTimer_->setSingleShot(true);
    // Each row change restarts the 50 ms, so moving quickly through the list loads one account
    // only: changes at 0, 30 and 60 ms give a single load at 110 ms.
    rowTimer_->setInterval(50);
    connect(rowTimer_, &QTimer::timeout, this, &TUserForm1::showCurrentAccount);
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("clockTimer"));
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &TUserForm1::showServerTime);

    ui->accountGrid->setColumns({
        column("LandID", "ID"), column("lanBarbarismCode", "登陆帐号"), column("lanPassword", "密码"),
        column("lanName", "用户姓名"), column("lanSimpleName", "用户简称"), column("lanRecordVisit", "最高权限"),
        column("lanVisitSetup", "允许访问"), column("lanClientElseVisit", "默认终端"),
        column("lanLandDate", "末次登陆"), column("lanExitDate", "末次离开"),
        column("lanElseVisit", "权限", false), column("lanEducePassWord", "导出密码", false),
        column("lanLandDegree", "登陆次数", false),
    });
    ui->forbidButton->setToolTip(QStringLiteral("禁止所有用户访问本系统(admin除外)!"));
    ui->nameBox->lineEdit()->setObjectName(QStringLiteral("nameBoxEdit"));
    for (QWidget* w : {static_cast<QWidget*>(ui->nameBox->lineEdit()), static_cast<QWidget*>(ui->accountBox),
                       static_cast<QWidget*>(ui->highestNodeBox->lineEdit())})
        ui::setBoxColour(w, ui::requiredColour());
    ui::setReadableWhenDisabled(ui->basicGroup);
    // The boxes must exist before resetRightBoxes walks through them, and before reloadAccounts,
    // which calls showCurrentAccount directly when the list is empty. That is why loading comes
    // last.
    buildRightBoxes();
    connectControls();

    workingRights_ = session().rights;
    resetRightBoxes();
    setEditing(false);
    reloadAccounts();
}

// Defined here, where ui_UserForm1.h makes the form type complete; the unique_ptr needs that to
// delete it.
TUserForm1::~TUserForm1() = default;

// Places one check box for each right code in its group's grid, in the order of rightCodes(), and
// keeps the pairs in rightBoxes_, which the other methods walk through. The always granted right
// uses a box that the form already has.
void TUserForm1::buildRightBoxes()
{
    // Indexed by the numeric value of RightGroup, so this order must match the order of that
    // enumeration.
    QGroupBox* groups[] = {ui->fileGroup, ui->recordsGroup, ui->businessGroup, ui->statisticsGroup, ui->usersGroup};
    for (const RightCode& r : rightCodes()) {
        if (r.code == alwaysGrantedRight()) {
            rightBoxes_.append({r, ui->rightA});
            continue;
        }
        QGroupBox* group = groups[static_cast<int>(r.group)];
        auto* grid = static_cast<QGridLayout*>(group->layout());
        // A titled row (the business group's) begins with its title.
        int column = 0;
        // Several rights can share a titled row; only the first one finds column 0 free and adds
        // the title.
        if (!r.rowTitle.isEmpty() && grid->itemAtPosition(r.row, 0) == nullptr) {
            auto* title = new QLabel(r.rowTitle + QLatin1Char(':'), group);
            title->setObjectName(QStringLiteral("rowTitle") + r.code);
            grid->addWidget(title, r.row, 0);
        }
        // Column 0 stays reserved for titles in this group, so the boxes of a row without a title
        // still line up with those of titled rows.
        if (group == ui->businessGroup)
            column = 1;
        // Takes the first free cell of the row. With a title in column 0 and boxes in 1 and 2, the
        // next box goes to column 3. A hidden box still occupies its cell.
        while (grid->itemAtPosition(r.row, column))
            ++column;
        auto* box = new QCheckBox(r.caption, group);
        box->setObjectName(QStringLiteral("right") + r.code);
        box->setToolTip(r.code);
        grid->addWidget(box, r.row, column);
        if (r.availability == RightAvailability::Never)
            box->setEnabled(false);
        box->setVisible(availableHere(r));
        rightBoxes_.append({r, box});
    }
}

QCheckBox* TUserForm1::rightBox(const QString& code) const
{
    for (const auto& [right, box] : rightBoxes_) {
        if (right.code == code)
            return box;
    }
    return nullptr;
}

// Only the check mark counts here: a checked box that is disabled or hidden goes into the string
// as well.
QString TUserForm1::rightsFromBoxes() const
{
    QStringList held;
    for (const auto& [right, box] : rightBoxes_) {
        if (box->isChecked())
            held << right.code;
    }
    return rightsString(held);
}

void TUserForm1::connectControls()
{
    connect(ui->accountGrid, &widgets::DataGrid::currentRowChanged, rowTimer_, qOverload<>(&QTimer::start));
    const std::pair<QPushButton*, void (TUserForm1::*)()> handlers[] = {
        {ui->addButton, &TUserForm1::AddClick},
        {ui->modifyButton, &TUserForm1::ModifyClick},
        {ui->saveButton, &TUserForm1::SaveClick},
        {ui->cancelButton, &TUserForm1::CancelClick},
        {ui->deleteButton, &TUserForm1::DeleteClick},
        {ui->exportButton, &TUserForm1::ExportClick},
        {ui->forbidButton, &TUserForm1::ForbidClick},
        {ui->allowButton, &TUserForm1::AllowClick},
        {ui->saveTemplateButton, &TUserForm1::SaveTemplateClick},
        {ui->assignTemplateButton, &TUserForm1::AssignTemplateClick},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
    connect(ui->exitButton, &QPushButton::clicked, this, &QDialog::close);
    // A QDialog presses an auto-default button when Enter is hit in a box. With both properties
    // off, Enter while typing does not start one of these actions.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // The query group.
    connect(ui->queryButton, &QPushButton::clicked, this, [this] {
        // The query buttons replace the whole filter, so a short name and the authorised-only
        // choice are not combined.
        filter_ = {ui->shortNameBox->text(), false};
        reloadAccounts();
    });
    connect(ui->authorisedButton, &QPushButton::clicked, this, [this] {
        filter_ = {{}, true};
        reloadAccounts();
    });
    connect(ui->allUsersButton, &QPushButton::clicked, this, [this] {
        filter_ = {};
        reloadAccounts();
    });
    // Lets eventFilter see double clicks on the short name box.
    ui->shortNameBox->installEventFilter(this);

    // Quick select: a group box sets its group, a word box every right whose
    // caption holds the word; "全选" sets the five group boxes.
    const std::pair<QCheckBox*, RightGroup> groups[] = {
        {ui->quickFile, RightGroup::File},         {ui->quickRecords, RightGroup::Records},
        {ui->quickBusiness, RightGroup::Business}, {ui->quickStatistics, RightGroup::Statistics},
        {ui->quickUsers, RightGroup::Users}};
    for (const auto& [box, group] : groups) {
        connect(box, &QCheckBox::toggled, this, [this, group](bool checked) {
            quickSelect([group](const RightCode& r) { return r.group == group; }, checked);
        });
    }
    for (QCheckBox* word : {ui->wordModify, ui->wordAdd, ui->wordDelete, ui->wordPrint, ui->wordContact,
                            ui->wordExport, ui->wordCost}) {
        connect(word, &QCheckBox::toggled, this, [this, word](bool checked) {
            const QString text = word->text();
            quickSelect([text](const RightCode& r) { return r.caption.contains(text); }, checked);
        });
    }
    // The array is captured by copy, because the local one is gone when the signal fires.
    // setChecked emits toggled only on a change, so a group box that already has the wanted state
    // does not run quickSelect again.
    connect(ui->selectAllCheck, &QCheckBox::toggled, this, [this, groups](bool checked) {
        for (const auto& [box, group] : groups)
            box->setChecked(checked);
    });

    connect(ui->nameBox, &widgets::PickerBox::buttonClicked, this, &TUserForm1::pickName);
    connect(ui->highestNodeBox, &widgets::PickerBox::buttonClicked, this, &TUserForm1::pickHighestNode);
    // textEdited and activated report only the user's own input, so filling the boxes from a row
    // does not set the flag. It is needed because changedFromRow does not compare the remarks or
    // the access setting.
    connect(ui->remarksBox, &QLineEdit::textEdited, this, [this] { boxesTyped_ = true; });
    connect(ui->visitSetupBox, &QComboBox::activated, this, [this] { boxesTyped_ = true; });
}

void TUserForm1::quickSelect(const std::function<bool(const RightCode&)>& matches, bool checked)
{
    for (const auto& [right, box] : rightBoxes_) {
        // Code A is never cleared; a box the user may not use is left.
        if (right.code != alwaysGrantedRight() && box->isEnabled() && matches(right))
            box->setChecked(checked);
    }
}

void TUserForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; the buttons and the clock are already set up then.
    if (event->spontaneous())
        return;
    applyButtonRights();
    clockTimer_->start();
    // Shows the time at once; the timer's first tick comes a second later.
    showServerTime();
}

void TUserForm1::showServerTime()
{
    ui->clockLabel->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

// Buttons without their right are hidden, not disabled: setEditing switches the enabled state of
// the edit buttons and would overwrite it, but leaves visibility alone.
void TUserForm1::applyButtonRights()
{
    const std::pair<const char*, QPushButton*> buttons[] = {
        {"E1A", ui->modifyButton},      {"E1B", ui->addButton},           {"E1C", ui->deleteButton},
        {"E1D", ui->exportButton},      {"E1E", ui->saveTemplateButton}, {"E1F", ui->assignTemplateButton},
        {"E1G", ui->forbidButton},      {"E1H", ui->allowButton}};
    for (const auto& [code, button] : buttons)
        button->setVisible(session().hasRight(QLatin1String(code)));
}

void TUserForm1::resetRightBoxes()
{
    if (session().isAdmin())
        return;
    for (const auto& [right, box] : rightBoxes_) {
        if (right.code == alwaysGrantedRight())
            continue;
        box->setChecked(false);
        box->setEnabled(right.availability != RightAvailability::Never && session().hasRight(right.code));
    }
}

void TUserForm1::showRights(const QString& rights)
{
    workingRights_ = rights;
    for (const auto& [right, box] : rightBoxes_) {
        if (right.code == alwaysGrantedRight())
            continue;
        // A box the user may not use keeps what it showed.
        if (box->isEnabled() || session().isAdmin())
            box->setChecked(holdsRight(rights, right.code));
    }
}

// ---------------------------------------------------------------- the list

void TUserForm1::reloadAccounts(std::optional<qint64> landId)
{
    ui->accountGrid->setStatement(connection(), accountList(connection().dialect(), session().userScope, filter_),
                                  landId);
    // An empty list has no account that a row change could load through the timer, so the boxes
    // are refreshed directly.
    if (ui->accountGrid->rowCount() == 0)
        showCurrentAccount();
}

std::optional<qint64> TUserForm1::currentLandId() const
{
    return ui->accountGrid->currentKey();
}

// Returns the code from the loaded row, not from the account box, which pickName may have changed.
QString TUserForm1::shownAccount() const
{
    return rowText(row_, "lanBarbarismCode");
}

// No flag marks an account as following the template. It counts as following when its stored
// rights string equals the template exactly, so a single differing code leaves the label empty.
void TUserForm1::showTemplateLabel()
{
    const QString rights = rowText(row_, "lanElseVisit");
    const bool follows = !row_.isEmpty() && rights == rightsTemplate(connection());
    ui->templateLabel->setText(follows ? QLatin1Char('"') + rowText(row_, "lanName") + QStringLiteral("\"权限:默认终端")
                                       : QString());
}

void TUserForm1::showCurrentAccount()
{
    // Several methods call this directly after reloading the list; stopping the timer drops a load
    // that is still pending and would only repeat this one.
    rowTimer_->stop();
    resetRightBoxes();
    const std::optional<qint64> id = currentLandId();
    // The row is read from the table and not taken from the grid, whose columns do not include the
    // remarks.
    row_ = landRow(id);
    showTemplateLabel();
    const QString code = shownAccount();
    // The administrator account is shown under its own code; other codes are looked up in the
    // staff table.
    ui->nameBox->setText(code == adminAccount() ? adminAccount() : staffName(code));
    ui->nameBox->setCode(code);
    ui->accountBox->setText(code);
    shortName_ = rowText(row_, "lanSimpleName");
    ui->passwordBox->setText(CryptText(rowText(row_, "lanPassword"), Decipher));
    ui->exportPasswordBox->setText(CryptText(rowText(row_, "lanEducePassWord"), Decipher));
    const QString node = rowText(row_, "lanRecordVisit");
    ui->highestNodeBox->setCode(node);
    ui->highestNodeBox->setText(staffName(node));
    // A stored value that is not in the list gives index -1, which leaves the box without a
    // choice; input() turns that into a null again.
    ui->visitSetupBox->setCurrentIndex(ui->visitSetupBox->findText(rowText(row_, "lanVisitSetup")));
    ui->remarksBox->setText(rowText(row_, "lanRemarks"));
    // Cleared once the boxes hold the stored values, so that only later input counts as a change.
    boxesTyped_ = false;
    showRights(rowText(row_, "lanElseVisit"));
}

// ------------------------------------------------------------- edit mode

void TUserForm1::setEditing(bool editing)
{
    editing_ = editing;
    QWidget* editable[] = {ui->basicGroup,    ui->fileGroup, ui->recordsGroup, ui->businessGroup,
                           ui->statisticsGroup, ui->usersGroup, ui->quickGroup};
    const QColor colour = editing ? ui::fromWindowsColour(session().editColour) : ui::idleColour();
    for (QWidget* w : editable) {
        w->setEnabled(editing);
        ui::setPanelColour(w, colour);
    }
    // Undoes the explicit disabling in ModifyClick: a widget disabled by itself stays so when its
    // parent is enabled again, and the next new account needs this box to pick a name.
    ui->nameBox->setEnabled(true);
    // The list and its queries are locked during an edit, so the current row stays the one being
    // edited and SaveClick can take its id from the grid.
    ui->accountGrid->setEnabled(!editing);
    ui->queryGroup->setEnabled(!editing);
    // Save and cancel are live exactly while editing, the other buttons exactly while not. For the
    // delete button during an edit, true == false gives disabled; outside one, false == false
    // gives enabled.
    for (QPushButton* b : ui->editGroup->findChildren<QPushButton*>())
        b->setEnabled(editing == (b == ui->saveButton || b == ui->cancelButton));
    if (!editing)
        adding_ = false;
}

AccountInput TUserForm1::input() const
{
    AccountInput in;
    in.code = ui->accountBox->text();
    in.name = ui->nameBox->text();
    // The short name comes from the loaded row or the picked staff record, not from a box of its
    // own.
    in.shortName = shortName_;
    in.highestNode = ui->highestNodeBox->code();
    in.password = ui->passwordBox->text();
    in.exportPassword = ui->exportPasswordBox->text();
    // No choice, like empty remarks below, is passed on as a null value and not as empty text.
    in.visitSetup = ui->visitSetupBox->currentIndex() < 0 ? QVariant() : QVariant(ui->visitSetupBox->currentText());
    in.remarks = ui->remarksBox->text().isEmpty() ? QVariant() : QVariant(ui->remarksBox->text());
    in.rights = rightsFromBoxes();
    return in;
}

// Compares the boxes with the row they were loaded from. The passwords are enciphered first,
// because the row holds them in that form. The remarks and the access setting are left to
// boxesTyped_, so callers must test both.
bool TUserForm1::changedFromRow() const
{
    const AccountInput in = input();
    return in.rights != rowText(row_, "lanElseVisit") ||
           CryptText(in.password, Encipher) != rowText(row_, "lanPassword") ||
           CryptText(in.exportPassword, Encipher) != rowText(row_, "lanEducePassWord") ||
           in.highestNode != rowText(row_, "lanRecordVisit") || in.shortName != rowText(row_, "lanSimpleName");
}

void TUserForm1::AddClick()
{
    for (const auto& [right, box] : rightBoxes_) {
        if (right.code != alwaysGrantedRight() && box->isEnabled())
            box->setChecked(false);
    }
    setEditing(true);
    adding_ = true;
    // A new account has no stored row to compare with; adding_ keeps SaveClick and CancelClick
    // from treating it as unchanged.
    row_ = db::ResultSet();
    for (widgets::PickerBox* p : {ui->nameBox, ui->highestNodeBox})
        p->clear();
    for (QLineEdit* e : {ui->accountBox, ui->passwordBox, ui->exportPasswordBox, ui->remarksBox})
        e->clear();
    ui->visitSetupBox->setCurrentIndex(-1);
    shortName_.clear();
    boxesTyped_ = false;
    ui->templateLabel->clear();
}

void TUserForm1::ModifyClick()
{
    if (ui->accountGrid->rowCount() == 0) {
        info(QStringLiteral("记录不存在,禁止修改!"));
        return;
    }
    // Editing goes on from the values already in the boxes; the row is not read again here.
    setEditing(true);
    adding_ = false;
    // An account's code never changes.
    ui->nameBox->setEnabled(false);
}

// A refused value keeps edit mode and the input, so that the user can correct it. Declining a
// question drops the input and loads the stored row again. An unchanged account leaves edit mode
// without a question.
void TUserForm1::SaveClick()
{
    const AccountInput in = input();
    workingRights_ = in.rights;
    const bool changed = changedFromRow();
    if (in.code.trimmed() == reservedAccount()) {
        info(QStringLiteral("系统保留用户\"00000000\",禁止添加!"));
        return;
    }
    if (!adding_ && !boxesTyped_ && !changed) {
        setEditing(false);
        return;
    }
    if (!confirm(QStringLiteral("确认保存数据吗?"))) {
        setEditing(false);
        showCurrentAccount();
        return;
    }
    // Boxes holding only spaces count as empty. This comes after the question, so declining it
    // also gets the user out of an incomplete form.
    if (in.code.trimmed().isEmpty() || in.highestNode.trimmed().isEmpty() || in.shortName.trimmed().isEmpty()) {
        info(QStringLiteral("请输入必填项目(天蓝色背景区域)"));
        return;
    }
    // Checked for new accounts only, since a modified one would find its own code.
    if (adding_ && accountExists(connection(), in.code)) {
        info(QStringLiteral("该\"用户姓名\"所对应的代码已经存在,请重新输入!"));
        return;
    }
    // A name used by another account is only a warning: a second confirmation lets the save go on.
    if (nameTakenByOther(connection(), in.code, in.name)) {
        info(QStringLiteral("该\"用户姓名\"已经存在!"));
        if (!confirm(QStringLiteral("确认保存数据吗?"))) {
            setEditing(false);
            showCurrentAccount();
            return;
        }
    }
    // No id stands for a new account. This must be read before setEditing(false), which clears
    // adding_.
    const std::optional<qint64> landId = adding_ ? std::nullopt : currentLandId();
    const qint64 saved = saveAccount(connection(), landId, in);
    setEditing(false);
    reloadAccounts(saved);
    // Fills the boxes at once instead of after the row timer's delay.
    showCurrentAccount();
}

// Asks before dropping input, and for a new account even when nothing was entered. Declining
// leaves edit mode on, which reject() relies on.
void TUserForm1::CancelClick()
{
    if (!adding_ && !boxesTyped_ && !changedFromRow()) {
        setEditing(false);
        return;
    }
    if (!confirm(QStringLiteral("放弃保存数据吗?")))
        return;
    setEditing(false);
    showCurrentAccount();
}

// Escape, the close button and the exit button all end up here, so an open edit cannot be left
// without CancelClick.
void TUserForm1::reject()
{
    if (editing_) {
        CancelClick();
        // Still editing means that the user chose to keep the input, so the dialog stays open.
        if (editing_)
            return;
    }
    QDialog::reject();
}

void TUserForm1::DeleteClick()
{
    if (ui->accountGrid->rowCount() == 0) {
        info(QStringLiteral("记录不存在,禁止删除!"));
        return;
    }
    const QString code = shownAccount();
    if (code == adminAccount()) {
        info(QStringLiteral("超级用户,禁止删除!"));
        return;
    }
    if (!confirm(QStringLiteral("确认删除记录吗?")))
        return;
    // A database error ends with a message and leaves the list as it is; success is reported only
    // after the call has returned.
    try {
        deleteAccount(connection(), code);
    } catch (const db::DbError&) {
        info(QStringLiteral("异常错误,删除记录失败!"));
        return;
    }
    info(QStringLiteral("删除记录成功!"));
    reloadAccounts();
}

void TUserForm1::ExportClick()
{
    if (!AskExportPassword())
        return;
    // The rows are owned here and passed on by reference, so they have to live until the export
    // returns.
    const std::unique_ptr<ExportRows> rows = ui->accountGrid->exportRows();
    DataModule1->SaveGridDataToFile(ui->accountGrid->exportColumns(), *rows, 0);
}

void TUserForm1::ForbidClick()
{
    if (!confirm(QStringLiteral("禁止所有用户访问本系统么(admin除外)?")))
        return;
    setAllAllowed(connection(), false);
    info(QStringLiteral("已禁止所有用户访问本系统(admin除外)!"));
    // The current id goes along so that the reload can return to the same account.
    reloadAccounts(currentLandId());
}

void TUserForm1::AllowClick()
{
    if (!confirm(QStringLiteral("允许所有用户访问本系统么?")))
        return;
    setAllAllowed(connection(), true);
    info(QStringLiteral("已允许所有用户访问本系统!"));
    reloadAccounts(currentLandId());
}

void TUserForm1::SaveTemplateClick()
{
    // Tested in addition to the button's own right: a user who holds E1E sees the button but is
    // refused here unless he is the administrator.
    if (!session().isAdmin()) {
        info(QStringLiteral("此功能仅对 admin 用户开放!"));
        return;
    }
    workingRights_ = rightsFromBoxes();
    if (!confirm(QStringLiteral("把当前\"权限相关\"保存为默认终端?")))
        return;
    const std::optional<qint64> id = currentLandId();
    saveAsTemplate(connection(), workingRights_, shownAccount());
    // Saving the template can change this account's stored rights, and the label compares row_
    // with the template, so the row is read again first.
    row_ = landRow(id);
    showTemplateLabel();
    info(QStringLiteral("您已成功把当前\"权限相关\"保存为默认终端,并作用到以前的所有默认终端用户!"));
    reloadAccounts(id);
    showCurrentAccount();
}

void TUserForm1::AssignTemplateClick()
{
    const QString code = shownAccount();
    if (code == adminAccount()) {
        info(QStringLiteral("不能对超级用户进行此操作!"));
        return;
    }
    if (!confirm(QStringLiteral("把默认终端赋给用户") + code + QStringLiteral("?")))
        return;
    // Taken before the list is reloaded, so the same account can be asked for afterwards.
    const std::optional<qint64> id = currentLandId();
    assignTemplate(connection(), code);
    info(QStringLiteral("您已成功把默认终端赋给用户") + code + QStringLiteral("!"));
    reloadAccounts(id);
    showCurrentAccount();
}

// ------------------------------------------------------------- pickers

void TUserForm1::pickName()
{
    // An account's code is the staff code, so one pick sets the name, the account and the short
    // name together. An empty result clears all three; leaving the picker without a choice changes
    // nothing.
    const masterdata::PickerResult r =
        masterdata::openPicker(masterdata::PickerKind::Staff, this, ui->nameBox->code());
    if (r.returnEmpty()) {
        ui->nameBox->clear();
        ui->accountBox->clear();
        shortName_.clear();
    } else if (r.chosen()) {
        ui->nameBox->setText(r.record.name);
        ui->nameBox->setCode(r.record.code);
        ui->accountBox->setText(r.record.code);
        shortName_ = r.record.abbreviation;
    }
}

void TUserForm1::pickHighestNode()
{
    masterdata::pickInto(*ui->highestNodeBox, masterdata::PickerKind::Staff);
}

bool TUserForm1::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the short name box empties it and lists the accounts without a filter,
    // which also lifts the authorised-only choice. The event is still passed on afterwards.
    if (watched == ui->shortNameBox && event->type() == QEvent::MouseButtonDblClick) {
        ui->shortNameBox->clear();
        filter_ = {};
        reloadAccounts();
    }
    return QDialog::eventFilter(watched, event);
}

void TUserForm1::info(const QString& text) const
{
    ui::dialogs().information(Caption, text);
}

bool TUserForm1::confirm(const QString& text) const
{
    return ui::dialogs().okCancel(Question, text);
}

} // namespace kx::users
