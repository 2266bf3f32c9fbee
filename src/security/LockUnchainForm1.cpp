#include "security/LockUnchainForm1.h"

#include "data/Session.h"
#include "security/ScreenLock.h"
#include "ui/Dialogs.h"

#include "ui_LockUnchainForm1.h"

TLockUnchainForm1::TLockUnchainForm1(kx::security::ScreenLock& lock, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TLockUnchainForm1>()), lock_(lock)
{
    ui->setupUi(this);
    connect(ui->RzButton1, &QPushButton::clicked, this, &TLockUnchainForm1::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TLockUnchainForm1::RzButton2Click);
    ui->Edit1->setFocus();
}

TLockUnchainForm1::~TLockUnchainForm1() = default;

void TLockUnchainForm1::RzButton1Click()
{
    // Compared as typed: passwords are case-sensitive.
    if (ui->Edit1->text() != kx::session().loginPassword) {
        kx::ui::dialogs().information(QStringLiteral("提示框"),
                                      QStringLiteral("您输入的登陆密码不正确,点击\"确定\"以重新输入!"));
        ui->Edit1->clear();
        ui->Edit1->setFocus();
        return;
    }
    // No "超级用户" box for users other than admin: it would tell the user
    // nothing, and the group menus follow his rights string either way.
    lock_.unlock();
    ui->Edit1->clear();
    accept();
}

void TLockUnchainForm1::RzButton2Click()
{
    ui->Edit1->clear();
    reject();
}
