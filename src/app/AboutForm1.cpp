/*
 * Fills the dialog with the picture and version text, and watches the picture through an event
 * filter that closes the dialog.
 */
#include "app/AboutForm1.h"

#include "data/ProgramVersion.h"

#include "ui_AboutForm1.h"

#include <QEvent>
#include <QMouseEvent>

TAboutForm1::TAboutForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutForm1>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/app/about.png")));
    ui->Image1->installEventFilter(this);
    ui->Label1->setText(QStringLiteral("版本:") + kx::programVersion());
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
TAboutForm1::~TAboutForm1() = default;

bool TAboutForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
