/*
 * Runs the login window, from typed account to a finished or abandoned login. The confirm button
 * has logic_ check the input and, once granted, hides the window before logic_.complete() settles
 * loggedIn_; a scope guard then decides whether the dialog ends. Key presses pass through the form
 * first, and a timer keeps the Caps Lock hint current. ShowLoginDialog closes the database
 * connection unless the login completed.
 */
#include "security/LandForm1.h"

#include "ui_LandForm1.h"

#include "data/ConnectionHolder.h"
#include "security/CapsLock.h"
#include "ui/Modal.h"

#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace {

// One probe serves every login window; the returned reference lets setCapsLockProbe swap it, and a
// running timer uses the new one at its next tick.
TLandForm1::CapsLockProbe& capsLockProbe()
{
    static TLandForm1::CapsLockProbe probe = &kx::security::capsLockOn;
    return probe;
}

} // namespace

TLandForm1::TLandForm1(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TLandForm1>()), Timer1(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    connect(ui->RzBitBtn3, &QPushButton::clicked, this, &TLandForm1::RzBitBtn3Click);
    connect(ui->RzBitBtn4, &QPushButton::clicked, this, &TLandForm1::RzBitBtn4Click);
    // The window sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TLandForm1::Timer1Timer);
    Timer1->start();
}

TLandForm1::~TLandForm1() = default;

TLandForm1::CapsLockProbe TLandForm1::setCapsLockProbe(CapsLockProbe probe)
{
    // An empty probe brings back the real one, because calling an empty std::function would throw
    // in the timer.
    return std::exchange(capsLockProbe(), probe ? std::move(probe) : CapsLockProbe(&kx::security::capsLockOn));
}

// Does nothing, so Esc cannot dismiss the login; the button handlers end the dialog through
// done(), which does not pass through here.
void TLandForm1::reject() {}

void TLandForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
    FormShow();
}

void TLandForm1::FormShow()
{
    ui->Edit1->setFocus();
}

void TLandForm1::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(*event))
        QDialog::keyPressEvent(event);
}

// Returning true keeps the event from the watched control, so a handled key never reaches the edit
// field.
bool TLandForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == ui->Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        Edit1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TLandForm1::FormKeyDown(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Up:
        ui->Edit1->setFocus();
        return true;
    case Qt::Key_Down:
        ui->Edit2->setFocus();
        return true;
    case Qt::Key_F4:
        // Alt+F4 counts as handled and is swallowed, while F4 alone goes on to the control.
        return key.modifiers().testFlag(Qt::AltModifier);
    default:
        return false;
    }
}

void TLandForm1::Edit1DblClick()
{
    ui->Edit1->setText(QStringLiteral("admin"));
    ui->Edit2->setFocus();
}

void TLandForm1::Timer1Timer()
{
    const QString hint = capsLockProbe()() ? QStringLiteral("大写锁定键已经打开!") : QString();
    // The timer fires every 50 ms, so the tooltip is set only when it differs.
    if (toolTip() != hint)
        setToolTip(hint);
}

void TLandForm1::RzBitBtn3Click()
{
    using kx::security::LoginCheck;
    // However the steps below end, even by a database error, a closed
    // connection or a login that got as far as its bookkeeping means the
    // window is finished.
    bool granted = false;
    // The guard reads loggedIn_ when it runs, so it sees what complete() stored. AskAgain with the
    // connection still open closes nothing and leaves the window for another try.
    auto finish = qScopeGuard([this, &granted] {
        if (granted || !kx::db::mainConnection().isOpen())
            done(loggedIn_ ? Accepted : Rejected);
    });

    const QString account = kx::security::accountCodeFromInput(ui->Edit1->text());
    if (account != ui->Edit1->text())
        ui->Edit1->setText(account);

    switch (logic_.check(account, ui->Edit2->text())) {
    case LoginCheck::AskAgain:
    case LoginCheck::Ended:
        return;
    case LoginCheck::WrongPassword:
        ui->Edit2->setFocus();
        return;
    case LoginCheck::Granted:
        // Set before complete() runs, so an exception there still ends the dialog.
        granted = true;
        hide();
        loggedIn_ = logic_.complete();
        return;
    }
}

void TLandForm1::RzBitBtn4Click()
{
    kx::db::mainConnection().close();
    done(Rejected);
}

namespace kx::security {

void ShowLoginDialog()
{
    TLandForm1 form;
    ui::openModal(form);
    if (!form.loggedIn())
        db::mainConnection().close();
}

} // namespace kx::security
