/*
 * Shows the running and the stored version, and turns the buttons into calls of the VersionCheck
 * routines. The stored version is read once, on construction, and the running one at each show.
 * Starting the upgrade sets a flag which the opener reads after the dialog has closed.
 */
#include "maintenance/VersionForm1.h"

#include "data/CommonRoutines.h"
#include "data/ProgramVersion.h"
#include "data/Session.h"
#include "maintenance/VersionCheck.h"
#include "ui/MessageRoutines.h"

#include "ui_VersionForm1.h"

#include <QFileInfo>

namespace kx::maintenance {

TVersionForm1::TVersionForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TVersionForm1>())
{
    ui->setupUi(this);
    connect(ui->RzButton1, &QPushButton::clicked, this, &TVersionForm1::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TVersionForm1::RzButton2Click);
    connect(ui->RzButton3, &QPushButton::clicked, this, &TVersionForm1::RzButton3Click);

    ui->RzButton2->setEnabled(session().isAdmin());
    if (const auto stored = newestStoredVersion(QStringLiteral("frmUpdate.FormCreate")))
        ui->Label4->setText(stored->code);
}

TVersionForm1::~TVersionForm1() = default;

void TVersionForm1::showEvent(QShowEvent* event)
{
    ui->Label3->setText(programVersion());
    QDialog::showEvent(event);
}

void TVersionForm1::RzButton1Click()
{
    if (!AskYesNo(QStringLiteral("确认删除旧版程序吗?")))
        return;
    if (deleteOldVersions())
        ShowInfo(QStringLiteral("成功删除旧版程序!"));
}

void TVersionForm1::RzButton2Click()
{
    const QString upgrade = upgradeProgramPath();
    // The file test comes first, so StartProgram is not tried on a missing path. Either failure
    // gives the same message, and the window closes all the same.
    if (!QFileInfo(upgrade).isFile() || !StartProgram(upgrade))
        ShowInfo(QStringLiteral("没有找到恢复程序%1update,请检查恢复程序是否存在!").arg(session().AppDir));
    // The upgrade replaces the program's file only once this program has
    // ended; without it the user starts again from an intact program.
    endsProgram_ = true;
    // The close button rejects too, so the dialog's result cannot tell the two apart;
    // endsProgram() does.
    reject();
}

void TVersionForm1::RzButton3Click()
{
    reject();
}

} // namespace kx::maintenance
