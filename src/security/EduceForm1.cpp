/*
 * Runs a modal password prompt whose answer stays in grant_, where AskExportPassword reads it
 * after the dialog has closed. The dialog result alone would not do, because a refusal and a
 * cancel both end as Rejected. One wrong entry closes the dialog; another try needs a new call.
 */
#include "security/EduceForm1.h"

#include "ui_EduceForm1.h"

#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Modal.h"

#include <QShowEvent>

TEduceForm1::TEduceForm1(const QString& exportPassword, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TEduceForm1>()), exportPassword_(exportPassword)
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
    if (event->spontaneous())
        return;
    // A hidden main window is no anchor, so the position is then left alone. With its centre at
    // (500, 400), a 200 by 100 dialog has its own centre at (99, 49) and moves to (401, 351).
    if (QWidget* main = kx::ui::mainWindow(); main && main->isVisible())
        move(main->geometry().center() - rect().center());
    ui->Edit1->setFocus();
}

void TEduceForm1::RzBitBtn1Click()
{
    const QString typed = ui->Edit1->text();
    // An account without an export password can never export.
    const bool granted = !typed.isEmpty() && typed == exportPassword_;
    grant_ = granted ? kx::security::ExportGrant::Granted : kx::security::ExportGrant::Refused;
    done(granted ? Accepted : Rejected);
}

void TEduceForm1::RzBitBtn2Click()
{
    grant_ = kx::security::ExportGrant::Cancelled;
    done(Rejected);
}

// Goes through the cancel handler so that grant_ leaves its initial Refused, which would bring up
// the wrong-password message.
void TEduceForm1::reject()
{
    RzBitBtn2Click();
}

namespace kx::security {

bool AskExportPassword()
{
    TEduceForm1 dialog(session().exportPassword, ui::mainWindow());
    ui::openModal(dialog);
    if (dialog.grant() == ExportGrant::Refused)
        ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("密码不正确,禁止导出!"));
    return dialog.grant() == ExportGrant::Granted;
}

} // namespace kx::security
