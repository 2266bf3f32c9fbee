/*
 * Edits the auto-lock seconds of one Land row, the one whose LandID is in the session. The
 * constructor loads the stored number, and the save button checks the text, updates the row and
 * then the session, from which ScreenLock::tick takes its limit.
 */
#include "security/LockSetForm1.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "ui/Dialogs.h"

#include "ui_LockSetForm1.h"

#include <QRegularExpressionValidator>

#include <stdexcept>

TLockSetForm1::TLockSetForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TLockSetForm1>())
{
    ui->setupUi(this);
    // The pattern keeps out signs and letters but accepts an empty box and any number of digits,
    // so toInt can still fail when saving: on "" or on a value above 2147483647.
    ui->Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->Edit2));
    connect(ui->RzButton1, &QPushButton::clicked, this, &TLockSetForm1::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TLockSetForm1::RzButton2Click);

    const QVariant stored = kx::db::mainConnection().get().scalar(
        QStringLiteral("SELECT lanTimeLock FROM Land WHERE LandID = ?"), {kx::session().landId});
    ui->Edit2->setText(stored.isNull() ? QString() : QString::number(stored.toLongLong()));
}

TLockSetForm1::~TLockSetForm1() = default;

void TLockSetForm1::RzButton1Click()
{
    const QString text = ui->Edit2->text();
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' 不是有效的整数值").arg(text).toStdString());
    if (seconds <= 9) {
        kx::ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("锁定等待不得小于10秒!"));
        return;
    }
    kx::db::mainConnection().get().execute(QStringLiteral("UPDATE Land SET lanTimeLock = ? WHERE LandID = ?"),
                                           {seconds, kx::session().landId});
    kx::ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("已保存!"));
    // Set last, so an update that raises an error leaves the running limit as it was.
    kx::session().autoLockSeconds = seconds;
}

void TLockSetForm1::RzButton2Click()
{
    reject();
}
