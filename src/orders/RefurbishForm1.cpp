#include "orders/RefurbishForm1.h"

#include "data/ConnectionHolder.h"
#include "db/BackgroundRead.h"
#include "ui/Dialogs.h"

#include "ui_RefurbishForm1.h"

#include <QPointer>
#include <QRegularExpressionValidator>

namespace kx::orders {

namespace {

const QString Caption = QStringLiteral("提示框");

} // namespace

TRefurbishForm1::TRefurbishForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TRefurbishForm1>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A small fixed dialog, sized with every row shown so that the level
    // box has its room when it appears.
    setFixedSize(sizeHint());
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->Edit1));
    ui->ProgressBar1->setRange(0, 100);
    ui->ProgressBar1->hide();
    for (QWidget* w : {static_cast<QWidget*>(ui->Label2), static_cast<QWidget*>(ui->Edit1),
                       static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->Label4),
                       static_cast<QWidget*>(ui->Label5)})
        w->hide();
    worker_ = new db::BackgroundRead(db::mainConnection().get(), this);

    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TRefurbishForm1::CheckBox1Click);
    connect(ui->CheckBox4, &QCheckBox::toggled, this, &TRefurbishForm1::CheckBox4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TRefurbishForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TRefurbishForm1::close);
}

TRefurbishForm1::~TRefurbishForm1()
{
    // Stops a running refresh and waits for its thread before the window's
    // controls go, so that no report of it is queued to a window half gone.
    delete worker_;
}

void TRefurbishForm1::CheckBox1Click()
{
    ui->Label2->setVisible(ui->CheckBox1->isChecked());
    ui->Edit1->setVisible(ui->CheckBox1->isChecked());
}

void TRefurbishForm1::CheckBox4Click()
{
    const bool all = ui->CheckBox4->isChecked();
    for (QCheckBox* box : {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3})
        box->setChecked(all);
}

void TRefurbishForm1::Button1Click()
{
    for (QWidget* mark : {ui->Label3, ui->Label4, ui->Label5})
        mark->hide();
    DataRefreshRequest request{.staff = ui->CheckBox1->isChecked(),
                               .orders = ui->CheckBox2->isChecked(),
                               .purchases = ui->CheckBox3->isChecked(),
                               .maxLevels = ui->Edit1->text()};
    if (!request.staff && !request.orders && !request.purchases) {
        ui::dialogs().information(Caption, QStringLiteral("请选择!"));
        return;
    }
    // Checked before anything runs, so the user can put the number right.
    if (request.staff && !parseMaxLevels(request.maxLevels)) {
        ui::dialogs().error(QStringLiteral("错误!"), QStringLiteral("请输入有效的数字!"));
        return;
    }

    ui->Button1->setEnabled(false);
    ui->Button2->setEnabled(false);
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    running_ = true;

    // The worker reports through calls queued to the window.
    QPointer<TRefurbishForm1> self = this;
    auto progress = [self](int percent) {
        QMetaObject::invokeMethod(self, [self, percent] {
            if (self)
                self->ui->ProgressBar1->setValue(percent);
        });
        return true;
    };
    auto partDone = [self](RefreshPart part) {
        QMetaObject::invokeMethod(self, [self, part] {
            if (self)
                self->showMark(part);
        });
    };
    auto result = std::make_shared<DataRefreshResult>();
    worker_->run([request, progress, partDone, result](db::Connection& c) {
        *result = runDataRefresh(c, request, progress, partDone);
    },
                 [this, result] { finished(*result); }, [this](const QString& message) { failed(message); });
}

void TRefurbishForm1::showMark(RefreshPart part)
{
    switch (part) {
    case RefreshPart::Staff: ui->Label3->show(); break;
    case RefreshPart::Orders: ui->Label4->show(); break;
    case RefreshPart::Purchases: ui->Label5->show(); break;
    }
}

void TRefurbishForm1::finished(const DataRefreshResult& result)
{
    running_ = false;
    ui->ProgressBar1->hide();
    // The marks follow what was committed, also when the queued reports
    // have not all arrived yet.
    for (RefreshPart part : result.done)
        showMark(part);
    // One run per opening; only a refresh that was turned away before it
    // changed anything may be started again.
    ui->Button2->setEnabled(true);
    switch (result.outcome) {
    case DataRefreshOutcome::Done:
        ui::dialogs().information(Caption, QStringLiteral("处理完毕!"));
        break;
    case DataRefreshOutcome::TooFewLevels:
        ui::dialogs().error(QStringLiteral("错误！"),
                            QStringLiteral("所输入的层级过少或员工档案录入时存在级别循环,本操作终止,请检查级别设置!"));
        break;
    case DataRefreshOutcome::AnotherRunning:
        ui->Button1->setEnabled(result.done.empty());
        ui::dialogs().information(Caption, QStringLiteral("另一个数据刷新正在进行,请稍后再试!"));
        break;
    case DataRefreshOutcome::InvalidLevels:
        ui::dialogs().error(QStringLiteral("错误!"), QStringLiteral("请输入有效的数字!"));
        break;
    }
}

void TRefurbishForm1::failed(const QString& message)
{
    running_ = false;
    ui->ProgressBar1->hide();
    ui->Button2->setEnabled(true);
    ui::dialogs().error(Caption, message);
}

void TRefurbishForm1::reject()
{
    // Leaving midway would stop the work and roll the running part back:
    // the window stays until it is over.
    if (running_)
        return;
    QDialog::reject();
}

} // namespace kx::orders
