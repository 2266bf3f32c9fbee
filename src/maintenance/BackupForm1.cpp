#include "maintenance/BackupForm1.h"

#include "ui_BackupForm1.h"
#include "ui_RestoreForm1.h"

#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/Session.h"
#include "ui/Dialogs.h"

namespace kx::maintenance {

namespace {

// Both dialogs have a title bar with a minimise button only.
void setMinimiseOnly(QDialog& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint);
}

const QString EmptyPasswordText = QStringLiteral("不允许空密码!");

// The admin account's stored login password, deciphered.
QString adminLoginPassword()
{
    db::ResultSet row = db::mainConnection().get().query(
        QStringLiteral("SELECT lanPassword FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("admin")});
    if (row.isEmpty())
        return {};
    return CryptText(row.valueAt(0, 0).toString(), Decipher);
}

} // namespace

TBackupForm1::TBackupForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TBackupForm1>())
{
    ui->setupUi(this);
    setMinimiseOnly(*this);
    ui->Edit2->setVisible(false);
    connect(ui->RzCheckBox1, &QCheckBox::clicked, this, &TBackupForm1::RzCheckBox1Click);
    connect(ui->RzButton1, &QPushButton::clicked, this, &TBackupForm1::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TBackupForm1::RzButton2Click);
}

TBackupForm1::~TBackupForm1() = default;

void TBackupForm1::RzCheckBox1Click()
{
    ui->Edit2->setVisible(ui->RzCheckBox1->isChecked());
    if (ui->Edit2->isVisible())
        ui->Edit2->setFocus();
}

void TBackupForm1::RzButton1Click()
{
    const bool encrypt = ui->RzCheckBox1->isChecked();
    if (encrypt && ui->Edit2->text().isEmpty()) {
        ui::dialogs().information(QStringLiteral("提示"), EmptyPasswordText);
        return;
    }
    session().backupPassword = encrypt ? ui->Edit2->text() : QString();
    outcome_ = OptionsOutcome::Confirmed;
    accept();
}

void TBackupForm1::RzButton2Click()
{
    outcome_ = OptionsOutcome::Cancelled;
    reject();
}

TRestoreForm1::TRestoreForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TRestoreForm1>())
{
    ui->setupUi(this);
    setMinimiseOnly(*this);
    ui->Edit2->setVisible(false);
    connect(ui->RzCheckBox1, &QCheckBox::clicked, this, &TRestoreForm1::RzCheckBox1Click);
    connect(ui->RzButton1, &QPushButton::clicked, this, &TRestoreForm1::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TRestoreForm1::RzButton2Click);
}

TRestoreForm1::~TRestoreForm1() = default;

void TRestoreForm1::RzCheckBox1Click()
{
    ui->Edit2->setVisible(ui->RzCheckBox1->isChecked());
    if (ui->Edit2->isVisible())
        ui->Edit2->setFocus();
}

void TRestoreForm1::RzButton1Click()
{
    const bool decrypt = ui->RzCheckBox1->isChecked();
    if (decrypt && ui->Edit2->text().isEmpty()) {
        ui::dialogs().information(QStringLiteral("提示"), EmptyPasswordText);
        return;
    }
    session().backupPassword = decrypt ? ui->Edit2->text() : QString();
    if (ui->Edit1->text() != adminLoginPassword()) {
        ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("登陆密码不正确,请重新输入!"));
        ui->Edit1->setFocus();
        return;
    }
    outcome_ = OptionsOutcome::Confirmed;
    accept();
}

void TRestoreForm1::RzButton2Click()
{
    outcome_ = OptionsOutcome::Cancelled;
    reject();
}

} // namespace kx::maintenance
