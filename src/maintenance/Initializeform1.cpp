/*
 * Drives the initialisation dialog: it checks the user's standing and input, then hands the work
 * to runInitialization, the database file routines or the timed-backup schedule. The session
 * decides the layout, with file maintenance for an embedded database and the backup schedule for a
 * server. The operations on the file share one pattern: read the key and path from the settings,
 * close the main connection, work on the file, then reopen or end the program. Compaction reopens
 * in either case, a key change only when it failed.
 */
#include "maintenance/Initializeform1.h"

#include "ui_Initializeform1.h"

#include "data/CommonRoutines.h"
#include "data/ConfigLogic.h"
#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/DataModule1.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "maintenance/DatabaseFileMaintenance.h"
#include "security/AdminReset.h"
#include "security/PasswordChange.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace kx::maintenance {

namespace {

const QString Caption = QStringLiteral("提示框");
const QString Question = QStringLiteral("确认框");

void info(const QString& text) { kx::ui::dialogs().information(Caption, text); }

// Asks the holder on each call instead of keeping a reference, as the handlers below close and
// reopen the connection.
db::Connection& connection() { return db::mainConnection().get(); }

} // namespace

TInitializeform1::TInitializeform1(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TInitializeform1>())
{
    ui->setupUi(this);
    // Centres the dialog in the part of the screen that panels leave free; without a screen it
    // stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // Ties each part to its check box. partBox, chosenParts and tickAllParts all work from this
    // list, so a part absent here could not be chosen singly.
    partBoxes_ = {
        {InitPart::Staff, ui->staffBox},       {InitPart::Customers, ui->customerBox},
        {InitPart::Products, ui->productBox},  {InitPart::Suppliers, ui->supplierBox},
        {InitPart::Sales, ui->salesBox},       {InitPart::Purchases, ui->purchaseBox},
        {InitPart::Accounts, ui->accountBox},  {InitPart::Visits, ui->visitBox},
        {InitPart::Pictures, ui->pictureBox},  {InitPart::TaoBao, ui->taobaoBox},
    };
    ui->weekdayList->addItems(backupWeekdays());

    connect(ui->RzButton1, &QPushButton::clicked, this, &TInitializeform1::RzButton1Click);
    connect(ui->RzButton3, &QPushButton::clicked, this, &TInitializeform1::RzButton3Click);
    connect(ui->RzButton4, &QPushButton::clicked, this, &TInitializeform1::RzButton4Click);
    connect(ui->saveBackupButton, &QPushButton::clicked, this, &TInitializeform1::saveBackupClick);
    connect(ui->exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->allRadio, &QRadioButton::clicked, this, [this] { chooseAll(true); });
    connect(ui->customRadio, &QRadioButton::clicked, this, [this] { chooseAll(false); });
    connect(ui->selectAllBox, &QCheckBox::clicked, this, [this](bool on) { tickAllParts(on); });
    for (QRadioButton* r : {ui->dailyRadio, ui->weeklyRadio, ui->monthlyRadio, ui->offRadio})
        connect(r, &QRadioButton::clicked, this, &TInitializeform1::showBackupControls);

    // The schedule is read from the database only for the server kind; the embedded kind just
    // brings the controls in line with the radio buttons.
    const bool embedded = session().isEmbedded();
    ui->databaseGroup->setVisible(embedded);
    ui->backupGroup->setVisible(!embedded);
    if (!embedded)
        showBackupSelection(backupSelectionFromCode(readTimedBackupCode(connection())));
    else
        showBackupControls();
    applyRights();
}

TInitializeform1::~TInitializeform1() = default;

// Hides the buttons the user has no right to. The admin returns early, keeping them all and
// getting the tooltip about the key.
void TInitializeform1::applyRights()
{
    const Session& s = session();
    if (s.isAdmin()) {
        // Only the admin learns whether the file has a key, never the key.
        const bool keyed = !db::readConfigFields(s.settingsPath).password.isEmpty();
        ui->RzButton4->setToolTip(keyed ? QStringLiteral("仅admin用户可看见此信息:目前数据库已设密码")
                                        : QStringLiteral("仅admin用户可看见此信息:目前数据库没有密码"));
        return;
    }
    // This right only shows the button: RzButton1Click still turns away everyone but the admin.
    ui->RzButton1->setVisible(s.hasRight(QStringLiteral("E3C")));
    ui->RzButton4->setVisible(s.hasRight(QStringLiteral("E3A")));
    ui->RzButton3->setVisible(s.hasRight(QStringLiteral("E3B")));
}

// Returns null for a part that has no box in partBoxes_.
QCheckBox* TInitializeform1::partBox(InitPart part) const
{
    for (const auto& [p, box] : partBoxes_) {
        if (p == part)
            return box;
    }
    return nullptr;
}

QList<InitPart> TInitializeform1::chosenParts() const
{
    // The radio button outranks the boxes: while it is checked, their ticks do not count.
    // Otherwise, with nothing ticked, the list is empty.
    if (ui->allRadio->isChecked())
        return allInitParts();
    QList<InitPart> parts;
    for (const auto& [part, box] : partBoxes_) {
        if (box->isChecked())
            parts << part;
    }
    return parts;
}

// Choosing "all" ticks every box and locks the group; choosing "custom" unlocks it and clears
// every tick, so the user starts from nothing. setChecked does not emit clicked, so the select-all
// box does not pass its change on and the parts are ticked explicitly.
void TInitializeform1::chooseAll(bool all)
{
    ui->partsGroup->setEnabled(!all);
    ui->selectAllBox->setChecked(all);
    tickAllParts(all);
}

void TInitializeform1::tickAllParts(bool on)
{
    for (const auto& entry : partBoxes_)
        entry.second->setChecked(on);
}

// Passes four gates before anything is changed: a backup made in this session (server kind only),
// the admin user, the admin's login password and a final question. Each failed gate returns with
// the data untouched.
void TInitializeform1::RzButton1Click()
{
    Session& s = session();
    // The server's data can only come back from a backup; the embedded
    // file is a copy away.
    if (!s.isEmbedded() && !s.backupSucceeded) {
        info(QStringLiteral("请先行备份!"));
        return;
    }
    if (!s.isAdmin()) {
        info(QStringLiteral("此功能仅对admin用户开放!"));
        return;
    }
    if (ui->Edit4->text() != security::StoredLoginPassword(connection(), QStringLiteral("admin"))) {
        info(QStringLiteral("登陆密码不正确,请重新输入!"));
        ui->Edit4->setFocus();
        return;
    }
    if (!kx::ui::dialogs().okCancel(Question,
                                QStringLiteral("将清空(或按自定义选择性清空)凯迅订单管理系统中的所有数据,确认执行?")))
        return;

    // A failing statement raises out of here, so the admin account is not reset and no success is
    // reported.
    runInitialization(connection(), chosenParts(), s.AppDir, s.settingsPath);
    // The reset closes the connection and the main window: the program ends.
    security::ResetAdminAccount();
    info(QStringLiteral("初始化成功!"));
    accept();
}

QString TInitializeform1::databaseFile() const
{
    // The same file the program opens, for both operations: a relative name
    // lies in the program folder whatever the working directory.
    db::ConfigFields fields = db::readConfigFields(session().settingsPath);
    // Overrides the kind read from the settings, so that the parameters describe the embedded
    // file. reopenDatabase does the same and so arrives at the same path.
    fields.embedded = true;
    return db::configConnectionParams(fields, session().AppDir).file;
}

// Restores the main connection after work on the file. When the data module exists it does the
// reconnecting; otherwise the holder is opened directly from the settings, and a failure there
// leaves it closed instead of raising.
void TInitializeform1::reopenDatabase()
{
    if (DataModule1) {
        DataModule1->ReConnect();
        return;
    }
    db::ConfigFields fields = db::readConfigFields(session().settingsPath);
    fields.embedded = true;
    try {
        db::mainConnection().open(db::configConnectionParams(fields, session().AppDir));
    } catch (const std::exception&) {
        db::mainConnection().close();
    }
}

void TInitializeform1::RzButton3Click()
{
    // Key and path are fetched before the close. The connection must let go of the file, since the
    // rebuild wants exclusive locking.
    const QString password = db::readConfigFields(session().settingsPath).password;
    const QString file = databaseFile();
    db::mainConnection().close();
    bool compacted = false;
    // A false result and an exception count alike as failure; both fall through to the message and
    // the reopening.
    try {
        compacted = CompactDatabaseFile(file, password);
    } catch (const std::exception&) {
        compacted = false;
    }
    info(compacted ? QStringLiteral("压缩成功!") : QStringLiteral("压缩失败!"));
    reopenDatabase();
}

void TInitializeform1::RzButton4Click()
{
    const Session& s = session();
    const QString stored = db::readConfigFields(s.settingsPath).password;
    const QString oldPassword = ui->Edit1->text().trimmed();
    const QString newPassword = ui->Edit2->text().trimmed();
    // The old password is checked against the settings, not the file. With no key stored, an empty
    // field passes.
    if (oldPassword != stored) {
        info(QStringLiteral("数据库旧密码不正确!"));
        ui->Edit1->setFocus();
        return;
    }
    // Both entries are compared trimmed: "abc " and "abc" count as equal, and "abc" becomes the
    // key.
    if (newPassword != ui->Edit3->text().trimmed()) {
        info(QStringLiteral("两次输入的数据库新密码不一致!"));
        ui->Edit2->setFocus();
        return;
    }
    // An empty new password means taking the key off the file, so only that case asks; a non-empty
    // one skips the question.
    if (newPassword.isEmpty()
        && !kx::ui::dialogs().okCancel(Question, QStringLiteral("没有输入新密码,意即:不为此数据库设密码,确认继续吗?")))
        return;

    const QString file = databaseFile();
    db::mainConnection().close();
    bool changed = false;
    try {
        changed = ChangeDatabasePassword(file, oldPassword, newPassword);
    } catch (const std::exception&) {
        changed = false;
    }
    // Reopening works with the old key here because the settings have not been written yet. After
    // a success nothing is reopened, as the program ends.
    if (!changed) {
        info(QStringLiteral("数据库密码修改失败!"));
        reopenDatabase();
        return;
    }
    // Only now: a failed change must leave the stored key opening the file.
    IniWriteString(s.settingsPath, QStringLiteral("Database"), QStringLiteral("Password"),
                   CryptText(newPassword, Encipher));

    info(QStringLiteral("数据库密码修改成功,订单管理系统将关闭并自动重启!"));
    // The new instance opens the file with the new key; this one ends.
    const QString program = s.AppDir + QStringLiteral("Kaixun");
    // When the start fails, the message shows the path that was tried; this instance closes all
    // the same.
    if (!StartProgram(program))
        info(program);
    accept();
    if (QWidget* main = kx::ui::mainWindow())
        main->close();
}

void TInitializeform1::showBackupSelection(const BackupSelection& selection)
{
    switch (selection.frequency) {
    case BackupFrequency::Daily:
        ui->dailyRadio->setChecked(true);
        break;
    case BackupFrequency::Weekly:
        ui->weeklyRadio->setChecked(true);
        break;
    case BackupFrequency::Monthly:
        ui->monthlyRadio->setChecked(true);
        break;
    case BackupFrequency::Off:
        ui->offRadio->setChecked(true);
        break;
    }
    // A stored day the list does not offer shows as no day at all.
    ui->weekdayList->setCurrentIndex(static_cast<int>(backupWeekdays().indexOf(selection.weekday)));
    // setChecked above does not emit clicked, so the handler connected in the constructor stays
    // silent and the visibility is updated by hand.
    showBackupControls();
}

void TInitializeform1::showBackupControls()
{
    ui->weekdayList->setVisible(ui->weeklyRadio->isChecked());
    ui->monthDayBox->setVisible(ui->monthlyRadio->isChecked());
}

BackupSelection TInitializeform1::backupSelection() const
{
    BackupSelection selection;
    if (ui->dailyRadio->isChecked())
        selection.frequency = BackupFrequency::Daily;
    else if (ui->weeklyRadio->isChecked())
        selection.frequency = BackupFrequency::Weekly;
    else if (ui->monthlyRadio->isChecked())
        selection.frequency = BackupFrequency::Monthly;
    // The weekday counts for the weekly schedule alone. With no day selected the text is empty,
    // and it is left to backupCodeFromSelection to judge it.
    if (selection.frequency == BackupFrequency::Weekly)
        selection.weekday = ui->weekdayList->currentText();
    return selection;
}

void TInitializeform1::saveBackupClick()
{
    // A selection that yields no code is reported and nothing is written, so the stored schedule
    // stays as it was.
    const std::optional<int> code = backupCodeFromSelection(backupSelection());
    if (!code) {
        info(QStringLiteral("请选择正确的日期!"));
        return;
    }
    writeTimedBackupCode(connection(), *code);
    info(QStringLiteral("\"保存\"已成功执行!"));
}

} // namespace kx::maintenance
