/*
 * Runs the option dialogs for backup and restore, which share one base class for the password box,
 * the buttons and the outcome. Each concrete dialog builds its form first and then calls
 * connectControls(), since the base finds the controls by object name. Confirming writes the
 * session's backup password, and the caller reads outcome() afterwards.
 */
#include "maintenance/BackupForm1.h"

#include "ui_BackupForm1.h"
#include "ui_RestoreForm1.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "security/PasswordChange.h"
#include "ui/Dialogs.h"

namespace kx::maintenance {

BackupOptionsDialog::BackupOptionsDialog(QWidget* parent) : QDialog(parent)
{
    // A title bar with a minimise button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
}

// Both forms must keep these object names: a renamed control makes the lookup return null, and
// connectControls() uses the result unchecked.
QCheckBox* BackupOptionsDialog::passwordCheck() const
{
    return findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"));
}

QLineEdit* BackupOptionsDialog::passwordBox() const
{
    return findChild<QLineEdit*>(QStringLiteral("Edit2"));
}

void BackupOptionsDialog::connectControls()
{
    passwordBox()->setVisible(false);
    connect(passwordCheck(), &QCheckBox::clicked, this, &BackupOptionsDialog::RzCheckBox1Click);
    connect(findChild<QPushButton*>(QStringLiteral("RzButton1")), &QPushButton::clicked, this,
            &BackupOptionsDialog::RzButton1Click);
    connect(findChild<QPushButton*>(QStringLiteral("RzButton2")), &QPushButton::clicked, this,
            &BackupOptionsDialog::RzButton2Click);
}

void BackupOptionsDialog::RzCheckBox1Click()
{
    passwordBox()->setVisible(passwordCheck()->isChecked());
    if (passwordBox()->isVisible())
        passwordBox()->setFocus();
}

void BackupOptionsDialog::RzButton1Click()
{
    const bool withPassword = passwordCheck()->isChecked();
    if (withPassword && passwordBox()->text().isEmpty()) {
        ui::dialogs().information(QStringLiteral("提示"), QStringLiteral("不允许空密码!"));
        return;
    }
    // Unticking the box stores an empty password even if text remains in the hidden field.
    session().backupPassword = withPassword ? passwordBox()->text() : QString();
    // A refusal leaves the dialog open and outcome_ unchanged, so the user can try again.
    if (!confirmable())
        return;
    outcome_ = OptionsOutcome::Confirmed;
    accept();
}

void BackupOptionsDialog::RzButton2Click()
{
    // Set explicitly so that the caller can tell this button from a dialog closed some other way,
    // which stays Closed.
    outcome_ = OptionsOutcome::Cancelled;
    reject();
}

TBackupForm1::TBackupForm1(QWidget* parent) : BackupOptionsDialog(parent), ui(std::make_unique<Ui::TBackupForm1>())
{
    ui->setupUi(this);
    connectControls();
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
TBackupForm1::~TBackupForm1() = default;

TRestoreForm1::TRestoreForm1(QWidget* parent)
    : BackupOptionsDialog(parent), ui(std::make_unique<Ui::TRestoreForm1>())
{
    ui->setupUi(this);
    connectControls();
}

TRestoreForm1::~TRestoreForm1() = default;

// Compares the typed text with the admin password read through the main connection, so that
// connection must still be open while the dialog is in use.
bool TRestoreForm1::confirmable()
{
    if (ui->Edit1->text() == security::StoredLoginPassword(db::mainConnection().get(), QStringLiteral("admin")))
        return true;
    ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("登陆密码不正确,请重新输入!"));
    ui->Edit1->setFocus();
    return false;
}

} // namespace kx::maintenance
