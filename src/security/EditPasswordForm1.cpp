/*
 * Passes the three typed fields with the session's user code to ChangeLoginPassword and turns its
 * outcome into a message. Only a successful change closes the dialog; after either refusal it
 * stays open with the typed text for another try. Separately, tooltip events are held back while
 * Caps Lock is off.
 */
#include "security/EditPasswordForm1.h"

#include "ui_EditPasswordForm1.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "security/CapsLock.h"
#include "security/PasswordChange.h"
#include "ui/Dialogs.h"

#include <QShowEvent>

TEditPasswordForm1::TEditPasswordForm1(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TEditPasswordForm1>())
{
    ui->setupUi(this);
    connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TEditPasswordForm1::RzBitBtn1Click);
    connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TEditPasswordForm1::RzBitBtn2Click);
}

TEditPasswordForm1::~TEditPasswordForm1() = default;

void TEditPasswordForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window;
    // skipping them leaves the focus where the user had it.
    if (!event->spontaneous())
        ui->Edit1->setFocus();
}

bool TEditPasswordForm1::event(QEvent* event)
{
    // Returning true ends the handling before QDialog can show the tooltip. The key is queried on
    // each hover, so no state is kept.
    if (event->type() == QEvent::ToolTip && !kx::security::capsLockOn()) {
        event->ignore();
        return true;
    }
    return QDialog::event(event);
}

void TEditPasswordForm1::RzBitBtn1Click()
{
    using kx::security::PasswordChange;
    const PasswordChange outcome =
        kx::security::ChangeLoginPassword(kx::db::mainConnection().get(), kx::session().userCode, ui->Edit1->text(),
                                          ui->Edit2->text(), ui->Edit3->text());
    const QString caption = QStringLiteral("提示框");
    switch (outcome) {
    case PasswordChange::WrongOldPassword:
        kx::ui::dialogs().information(caption, QStringLiteral("旧登陆密码不正确,请重新输入旧登陆密码!"));
        return;
    case PasswordChange::NewPasswordsDiffer:
        kx::ui::dialogs().information(caption, QStringLiteral("新登陆密码不统一,请重新输入新登陆密码!"));
        return;
    case PasswordChange::Changed:
        kx::ui::dialogs().information(caption, QStringLiteral("登陆密码修改成功!"));
        accept();
        return;
    }
}

void TEditPasswordForm1::RzBitBtn2Click()
{
    reject();
}
