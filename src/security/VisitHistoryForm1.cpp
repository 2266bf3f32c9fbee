/*
 * Shows the accounts with login history in one grid and history rows in a second. A move in the
 * account grid starts a short timer, and only when it runs out is the chosen account's history
 * read. A button fills the second grid with all visible history instead. Both deletions ask first
 * and then reload the account list. A second timer refreshes the server time shown in the dialog.
 */
#include "security/VisitHistoryForm1.h"

#include "ui_VisitHistoryForm1.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "security/VisitHistory.h"
#include "ui/Dialogs.h"

#include <QShowEvent>
#include <QTimer>

namespace {

using kx::widgets::GridColumn;

// Field names are plain ASCII, but the captions are Chinese and must be decoded as UTF-8.
GridColumn column(const char* field, const char* caption)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    return c;
}

const QString Question = QStringLiteral("确认框");

} // namespace

TVisitHistoryForm1::TVisitHistoryForm1(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVisitHistoryForm1>()), Timer1(new QTimer(this)),
      clockTimer_(new QTimer(this))
{
    ui->setupUi(this);
    using kx::widgets::SummaryKind;
    ui->cxGrid1->setColumns({column("visLandCode", "登陆帐号"), column("lanName", "用户姓名"),
                             column("lanSimpleName", "用户简称"), column("lanLandDegree", "登陆次数")});
    // The footer counts the listed accounts and adds up their logins: accounts with 4, 10 and 1
    // logins show 3 and 15.
    ui->cxGrid1->setFooterSummaries({{QStringLiteral("visLandCode"), SummaryKind::Count},
                                     {QStringLiteral("lanLandDegree"), SummaryKind::Sum}});
    // These fields must be among the columns of the history view. Both statements given to this
    // grid come from that view, so one column set fits either.
    ui->cxGrid2->setColumns({column("VisitHistoryID", "序号"), column("lanName", "用户姓名"),
                             column("lanSimpleName", "用户简称"), column("visTableName", "被访表名"),
                             column("visLandCode", "登陆帐号"), column("visLandDate", "登陆日期"),
                             column("visExitDate", "退出日期"), column("visVisitDegree", "访次")});
    ui->cxGrid2->setFooterSummaries({{QStringLiteral("VisitHistoryID"), SummaryKind::Count}});

    connect(ui->RzButton1, &QPushButton::clicked, this, &TVisitHistoryForm1::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TVisitHistoryForm1::RzButton2Click);
    connect(ui->RzButton3, &QPushButton::clicked, this, &TVisitHistoryForm1::RzButton3Click);
    connect(ui->RzButton4, &QPushButton::clicked, this, &TVisitHistoryForm1::RzButton4Click);

    // Moving through the accounts with the keys reads the history once,
    // where the cursor stops.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TVisitHistoryForm1::Timer1Timer);
    clockTimer_->setObjectName(QStringLiteral("clockTimer"));
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &TVisitHistoryForm1::showServerTime);
    connect(ui->cxGrid1, &kx::widgets::DataGrid::currentRowChanged, this, &TVisitHistoryForm1::accountRowChanged);

    // Comes last, after the columns are set and the signals connected, so that a row change raised
    // while the list loads reaches accountRowChanged.
    openAccounts();
}

TVisitHistoryForm1::~TVisitHistoryForm1() = default;

// The delete buttons are set here and not in the constructor, so the session's rights count as
// they are each time the dialog is shown.
void TVisitHistoryForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; the setup below is not repeated for them.
    if (event->spontaneous())
        return;
    const bool mayDelete = kx::session().hasRight(QStringLiteral("E2A"));
    ui->RzButton2->setVisible(mayDelete);
    ui->RzButton3->setVisible(mayDelete);
    clockTimer_->start();
    // The timer first fires after a full second, so the label is filled once by hand.
    showServerTime();
}

void TVisitHistoryForm1::showServerTime()
{
    ui->clockLabel->setText(QStringLiteral("主机时间: ") + kx::GetServerDateTime());
}

// Used for the first load and after each deletion, when accounts without history left must vanish
// from the list.
void TVisitHistoryForm1::openAccounts()
{
    ui->cxGrid1->setResultSet(kx::security::visitAccounts(kx::db::mainConnection().get(), kx::session().userScope));
    // A reloaded list starts again at its first account.
    if (ui->cxGrid1->rowCount() > 0)
        ui->cxGrid1->setCurrentRow(0);
}

// Starting a running timer begins its 50 ms again. Moves at 0, 30 and 60 ms therefore cause a
// single read, at 110 ms.
void TVisitHistoryForm1::accountRowChanged()
{
    Timer1->start();
}

// Takes the row that is current when the timer fires, not the one that started it, so rows passed
// on the way are never read. Without a current row the history grid is emptied.
void TVisitHistoryForm1::Timer1Timer()
{
    const int row = ui->cxGrid1->currentRow();
    if (row < 0) {
        ui->cxGrid2->setResultSet({});
        return;
    }
    try {
        const QString account = kx::db::value::toText(ui->cxGrid1->value(row, QStringLiteral("visLandCode")));
        ui->cxGrid2->setStatement(kx::db::mainConnection().get(), kx::security::visitsOfAccount(account));
    } catch (const std::exception&) {
        // A history that cannot be read is shown as none; the next move tries again.
        ui->cxGrid2->setResultSet({});
    }
}

// Changes only the history grid. The account grid keeps its current row, and the next move there
// brings back the history of a single account.
void TVisitHistoryForm1::RzButton1Click()
{
    kx::db::Connection& connection = kx::db::mainConnection().get();
    ui->cxGrid2->setStatement(connection, kx::security::visibleVisits(connection.dialect(), kx::session().userScope));
}

// The name serves only for the question. The deletion goes by the account code, since the name is
// empty for accounts that no longer exist in Land.
void TVisitHistoryForm1::RzButton2Click()
{
    const int row = ui->cxGrid1->currentRow();
    if (row < 0)
        return;
    const QString name = kx::db::value::toText(ui->cxGrid1->value(row, QStringLiteral("lanName")));
    if (!kx::ui::dialogs().okCancel(Question, QStringLiteral("确认删除用户\"") + name +
                                                  QStringLiteral("\"的所有登陆信息吗?")))
        return;
    kx::security::deleteVisitsOfAccount(kx::db::mainConnection().get(),
                                        kx::db::value::toText(ui->cxGrid1->value(row, QStringLiteral("visLandCode"))));
    openAccounts();
}

// Takes no account of the current row or the user's scope, so the question speaks of all login
// records.
void TVisitHistoryForm1::RzButton3Click()
{
    if (!kx::ui::dialogs().okCancel(Question, QStringLiteral("确认删除所有登陆信息吗?")))
        return;
    kx::security::deleteAllVisits(kx::db::mainConnection().get());
    openAccounts();
}

void TVisitHistoryForm1::RzButton4Click()
{
    reject();
}
