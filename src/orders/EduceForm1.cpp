/*
 * Asks for the logged-in user's export password and turns the answer into a yes or no.
 * AskExportPassword opens the dialog modally; the button handlers write their answer to the
 * session's exportGrant, which is read once the dialog is gone. That field is the one channel
 * between them, so it is zeroed before and after.
 */
#include "orders/EduceForm1.h"

#include "ui_EduceForm1.h"

#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Modal.h"

#include <QShowEvent>

TEduceForm1::TEduceForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TEduceForm1>())
{
    ui->setupUi(this);
    // Only the two buttons answer; the title bar offers nothing to press.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TEduceForm1::RzBitBtn1Click);
    connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TEduceForm1::RzBitBtn2Click);
}

TEduceForm1::~TEduceForm1() = default;

void TEduceForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; centring again would move a dialog the user has placed.
    if (event->spontaneous())
        return;
    if (QWidget* main = kx::ui::mainWindow(); main && main->isVisible())
        move(main->geometry().center() - rect().center());
    ui->Edit1->setFocus();
}

void TEduceForm1::RzBitBtn1Click()
{
    const QString typed = ui->Edit1->text();
    // An account without an export password can never export.
    const bool granted = !typed.isEmpty() && typed == kx::session().exportPassword;
    kx::session().exportGrant = granted ? 1 : 0;
    done(granted ? Accepted : Rejected);
}

void TEduceForm1::RzBitBtn2Click()
{
    kx::session().exportGrant = 2;
    done(Rejected);
}

namespace kx::orders {

bool AskExportPassword()
{
    Session& s = session();
    s.exportGrant = 0;
    {
        TEduceForm1 dialog(ui::mainWindow());
        ui::openModal(dialog);
    }
    // Read before the reset, so that a grant serves one export.
    const int grant = s.exportGrant;
    s.exportGrant = 0;
    if (grant == 0)
        ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("密码不正确,禁止导出!"));
    return grant == 1;
}

} // namespace kx::orders
