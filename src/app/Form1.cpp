#include "app/Form1.h"

#include "app/AboutForm1.h"
#include "app/EntryPoints.h"
#include "app/ScratchFolders.h"
#include "browse/ProductBrowse.h"
#include "browse/StaffBrowse.h"
#include "browse/SupplierBrowse.h"
#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/DataModule1.h"
#include "data/Session.h"
#include "maintenance/BackupActions.h"
#include "maintenance/Initializeform1.h"
#include "maintenance/VersionForm1.h"
#include "masterdata/CustomerFileForm1.h"
#include "masterdata/ProductFileForm1.h"
#include "masterdata/StaffFileForm1.h"
#include "masterdata/SupplierFileForm1.h"
#include "orders/PurchaseOrderForm1.h"
#include "orders/RefurbishForm1.h"
#include "orders/SalesOrderForm1.h"
#include "security/EditPasswordForm1.h"
#include "security/LockSetForm1.h"
#include "security/LockUnchainForm1.h"
#include "security/ScreenLock.h"
#include "users/UserForm1.h"
#include "security/VisitHistoryForm1.h"
#include "security/VisitRecorder.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Modal.h"

#include "ui_Form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>

using namespace kx;

namespace {

// The menu items that a right code enables for users other than "admin".
// No code: the item is for "admin" alone.
struct MenuRight {
    const char* item;
    const char* code;
};
constexpr MenuRight MenuRights[] = {
    {"N2", "A1"},  {"N3", "A2"},  {"N4", "A3"},  {"N42", nullptr}, {"N44", nullptr},
    {"N10", "B"},  {"N11", "B1"}, {"N13", "B2"}, {"N16", "B3"},    {"N17", "B4"},
    {"N20", "C"},  {"N65", "C1"}, {"N22", "C2"},
    {"N31", "D"},  {"N18", "D1"}, {"N19", "D2"}, {"N21", "D3"},    {"N24", "D4"},
    {"N32", "E"},  {"N33", "E1"}, {"N48", "E2"}, {"N60", "E3"},
};

// Backup, restore and the upgrade exist only on the server kind.
constexpr const char* ServerOnlyItems[] = {"N42", "N44", "N35"};

// The desktop calculators "计算器" tries, in this order.
constexpr const char* Calculators[] = {"gnome-calculator", "kcalc", "mate-calc", "galculator", "xcalc"};

const QString VisitTableName = QStringLiteral("订单管理系统");

} // namespace

const QString TForm1::NoConnectionQuestion =
    QStringLiteral("与数据库的连接已断开,程序无法继续工作。\n是否重新进行访问配置?(选择\"否\"将退出程序)");

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      startProgram_([](const QString& program) { return QProcess::startDetached(program); })
{
    ui->setupUi(this);
    kx::ui::setMainWindow(this);
    // Cover the screen even where no window manager acts on the maximise hint.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/app/background.png")));

    for (QMenu* group : {ui->N1, ui->N10, ui->N20, ui->N31, ui->N32, ui->N34})
        group->menuAction()->setObjectName(group->objectName());

    auto panel = [this](const char* name, int width, Qt::Alignment alignment) {
        auto* label = new QLabel(ui->StatusBar1);
        label->setObjectName(QString::fromLatin1(name));
        label->setFixedWidth(width);
        label->setAlignment(alignment | Qt::AlignVCenter);
        ui->StatusBar1->addWidget(label);
        return label;
    };
    Panel0 = panel("Panel0", 400, Qt::AlignLeft);
    Panel1 = panel("Panel1", 400, Qt::AlignHCenter);
    Panel2 = panel("Panel2", 200, Qt::AlignRight);
    Panel2->setMinimumWidth(200); // the clock may be wider than 200: never cut it
    Panel2->setMaximumWidth(QWIDGETSIZE_MAX);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    security::LockItems items;
    items.file = ui->N1->menuAction();
    items.groups = {ui->N10->menuAction(), ui->N20->menuAction(), ui->N31->menuAction(), ui->N32->menuAction()};
    items.upgrade = ui->N35;
    items.about = ui->N39;
    items.lockNow = ui->N40;
    items.calculator = ui->N14;
    items.music = ui->N6;
    items.lockSettings = ui->N36;
    items.unlock = ui->N41;
    lock_ = std::make_unique<security::ScreenLock>(items, ui->StatusBar1, Panel0);

    connectMenu();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::connectMenu()
{
    using Handler = void (TForm1::*)();
    const std::pair<QAction*, Handler> handlers[] = {
        {ui->N2, &TForm1::N2Click},   {ui->N3, &TForm1::N3Click},   {ui->N4, &TForm1::N4Click},
        {ui->N42, &TForm1::N42Click}, {ui->N44, &TForm1::N44Click}, {ui->N7, &TForm1::N7Click},
        {ui->N9, &TForm1::N9Click},   {ui->N11, &TForm1::N11Click}, {ui->N13, &TForm1::N13Click},
        {ui->N16, &TForm1::N16Click}, {ui->N17, &TForm1::N17Click}, {ui->N65, &TForm1::N65Click},
        {ui->N22, &TForm1::N22Click}, {ui->N18, &TForm1::N18Click}, {ui->N19, &TForm1::N19Click},
        {ui->N21, &TForm1::N21Click}, {ui->N24, &TForm1::N24Click}, {ui->N33, &TForm1::N33Click},
        {ui->N48, &TForm1::N48Click}, {ui->N60, &TForm1::N60Click}, {ui->N39, &TForm1::N39Click},
        {ui->N14, &TForm1::N14Click}, {ui->N6, &TForm1::N6Click},   {ui->N35, &TForm1::N35Click},
        {ui->N36, &TForm1::N36Click}, {ui->N40, &TForm1::N40Click}, {ui->N41, &TForm1::N41Click},
        {ui->N43, &TForm1::N43Click},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
}

void TForm1::setIdleSource(security::IdleSource source)
{
    lock_->setIdleSource(std::move(source));
}

void TForm1::FormCreate()
{
    session().lockState = 1;
    // Without a program folder the names would be relative to the working
    // directory, whose "temp" is not ours to empty.
    if (!session().AppDir.isEmpty() && !app::EmptyScratchFolders(session().AppDir))
        kx::ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("清空Temp及Tmp目录下的所有文件出错！"));
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm1::FormShow()
{
    const Session& s = session();
    Panel1->setText(QStringLiteral("当前用户:") + s.userCode);

    // A locked window that is shown again keeps its menus locked.
    if (!s.isAdmin() && !lock_->isLocked()) {
        for (const MenuRight& r : MenuRights) {
            auto* item = findChild<QAction*>(QString::fromLatin1(r.item));
            item->setEnabled(r.code && s.hasRight(QString::fromLatin1(r.code)));
        }
    }
    for (const char* name : ServerOnlyItems)
        findChild<QAction*>(QString::fromLatin1(name))->setVisible(!s.isEmbedded());

    Timer1Timer();
    Timer1->start();
    Timer2->start();
}

void TForm1::Timer1Timer()
{
    // After the connection closed (the admin reset) the clock stops rather
    // than logging a failed read every second.
    if (!db::mainConnection().isOpen())
        return;
    Panel2->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

void TForm1::Timer2Timer()
{
    lock_->tick();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    Timer2->stop();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm1::FormClose()
{
    // The end of the session is recorded on a best-effort basis: nothing
    // here may keep the program from ending. A closed connection (the admin
    // reset) has nothing to record into.
    if (!db::mainConnection().isOpen())
        return;
    // One reading of the server clock, so the account's last exit and the
    // visit's exit time are the same moment.
    const QString exitTime = GetServerDateTime();
    try {
        db::Connection& connection = db::mainConnection().get();
        connection.execute(QStringLiteral("UPDATE Land SET lanExitDate = %1 WHERE LandID = ?")
                               .arg(connection.dialect().textToDateTime(QStringLiteral("?"))),
                           {exitTime, session().landId});
    } catch (...) {
    }
    try {
        security::RecordVisit(VisitTableName, session().loginTime, exitTime);
    } catch (...) {
    }
}

QString TForm1::findCalculator()
{
    for (const char* name : Calculators) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void TForm1::N3Click()
{
    // The new instance shows the login; this one ends.
    startProgram_(QCoreApplication::applicationFilePath());
    close();
}

void TForm1::N4Click()
{
    if (!DataModule1)
        return;
    DataModule1->ShowConfigDialog();
    // A failed "测试" leaves the program without its connection: say so and
    // offer the dialog again or the end, as start-up does.
    while (!db::mainConnection().isOpen()) {
        if (!ui::dialogs().yesNo(QStringLiteral("确认框"), NoConnectionQuestion)) {
            close();
            return;
        }
        DataModule1->ShowConfigDialog();
    }
}

void TForm1::N9Click()
{
    close();
}

void TForm1::N14Click()
{
    const QString calculator = findCalculator();
    if (!calculator.isEmpty())
        startProgram_(calculator);
}

void TForm1::N36Click()
{
    TLockSetForm1 dialog(this);
    kx::ui::openModal(dialog);
}

void TForm1::N2Click()
{
    TEditPasswordForm1 dialog(this);
    kx::ui::openModal(dialog);
}

void TForm1::N48Click()
{
    TVisitHistoryForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N39Click()
{
    TAboutForm1 about(this);
    kx::ui::openModal(about);
}

void TForm1::N40Click()
{
    lock_->lock(security::ScreenLock::manualMessage());
}

void TForm1::N41Click()
{
    TLockUnchainForm1 dialog(*lock_, this);
    kx::ui::openModal(dialog);
}

void TForm1::N24Click()
{
    orders::TRefurbishForm1 dialog(this);
    kx::ui::openModal(dialog);
}

void TForm1::N43Click()
{
    if (kx::ui::dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("您确定退出系统吗?")))
        close();
}

void TForm1::N42Click()
{
    kx::maintenance::RunBackupCommand(this);
}

void TForm1::N44Click()
{
    kx::maintenance::RunRestoreCommand(this);
}

void TForm1::N7Click() {}
void TForm1::N19Click()
{
    kx::browse::TProductBrowse form(this);
    kx::ui::openModal(form);
}

void TForm1::N21Click()
{
    kx::browse::TSupplierBrowse form(this);
    kx::ui::openModal(form);
}

void TForm1::N60Click()
{
    kx::maintenance::TInitializeform1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N6Click()
{
    kx::app::CreateMusicWindow();
    QWidget* music = kx::app::MusicWindow();
    // This window is application-modal: only a window it owns takes input
    // beside it.
    if (music->parentWidget() != this)
        music->setParent(this, music->windowFlags());
    music->show();
    music->raise();
    music->activateWindow();
}
void TForm1::N35Click()
{
    kx::maintenance::TVersionForm1 form(this);
    kx::ui::openModal(form);
    // The upgrade program replaces the file once this program has ended.
    if (form.endsProgram())
        close();
}

void TForm1::N65Click()
{
    kx::orders::TSalesOrderForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N22Click()
{
    kx::orders::TPurchaseOrderForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N33Click()
{
    kx::users::TUserForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N18Click()
{
    kx::browse::TStaffBrowse form(this);
    kx::ui::openModal(form);
}

void TForm1::N11Click()
{
    TStaffFileForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N13Click()
{
    TCustomerFileForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N16Click()
{
    TProductFileForm1 form(this);
    kx::ui::openModal(form);
}

void TForm1::N17Click()
{
    TSupplierFileForm1 form(this);
    kx::ui::openModal(form);
}
