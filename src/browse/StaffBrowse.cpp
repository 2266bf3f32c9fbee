#include "browse/StaffBrowse.h"

#include "ui_StaffBrowse.h"

#include "browse/CustomerTransfer.h"
#include "browse/DataRefreshLink.h"
#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/DataModule1.h"
#include "data/GridExport.h"
#include "data/Session.h"
#include "masterdata/Pickers.h"
#include "security/EduceForm1.h"
#include "ui/Colours.h"
#include "ui/Dialogs.h"
#include "widgets/TreeGrid.h"

#include <QEvent>
#include <QTreeView>
#include <QShowEvent>
#include <QTimer>

namespace kx::browse {

namespace {

const QString Caption = QStringLiteral("提示框");
const QString ReservedStaff = QStringLiteral("00000000");

db::Connection& connection() { return db::mainConnection().get(); }

widgets::GridColumn column(const char* field, const char* caption, const char* format = nullptr)
{
    widgets::GridColumn c;
    c.field = QLatin1String(field);
    c.caption = QString::fromUtf8(caption);
    if (format)
        c.displayFormat = QLatin1String(format);
    return c;
}

constexpr const char* Money = ",0.00;-,0.00";
constexpr const char* Whole = WholeDisplayFormat;
constexpr const char* Date = "yyyy-mm-dd";

using widgets::SummaryKind;

// A dependent list whose statement fails is shown empty.
void showList(widgets::DataGrid& grid, const db::ListStatement& statement)
{
    try {
        grid.setStatement(connection(), statement);
    } catch (const db::DbError&) {
        grid.setResultSet({});
    }
}

QTimer* oneShot(QObject* parent, const char* name, std::function<void()> work)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setSingleShot(true);
    t->setInterval(50);
    QObject::connect(t, &QTimer::timeout, parent, std::move(work));
    return t;
}

} // namespace

TStaffBrowse::TStaffBrowse(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TStaffBrowse>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ui->mainLayout->setStretch(1, 1);
    treeTimer_ = oneShot(this, "treeTimer", [this] { reloadCustomers(); });
    customerTimer_ = oneShot(this, "customerTimer", [this] { reloadOrders(); });
    orderTimer_ = oneShot(this, "orderTimer", [this] { reloadDetails(); });
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("clockTimer"));
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &TStaffBrowse::showServerTime);
    ui->transferProgress->hide();
    setUpGrids();
    connectControls();
    // Opening: the tree with the cursor on the reserved record, which
    // lists the customers at once.
    reloadTree(ReservedStaff);
    reloadCustomers();
}

TStaffBrowse::~TStaffBrowse() = default;

void TStaffBrowse::setUpGrids()
{
    ui->staffTree->setColumns({column("staID", "代码"), column("staName", "姓名"), column("staYingShou", "应收", Whole),
                               column("staYiShou", "已收", Whole), column("staShangQian", "待收", Whole)});
    ui->staffTree->setKeyFields(QStringLiteral("staID"), QStringLiteral("LeaderCode"));
    ui->staffTree->setFooterSummaries({{QStringLiteral("staID"), SummaryKind::Count},
                                       {QStringLiteral("staYingShou"), SummaryKind::Sum},
                                       {QStringLiteral("staYiShou"), SummaryKind::Sum},
                                       {QStringLiteral("staShangQian"), SummaryKind::Sum}});
    ui->customerGrid->setColumns({column("ID", "ID"), column("cusID", "代码"), column("cusName", "姓名"),
                                  column("cusYingShou", "应收", Whole), column("cusYiShou", "已收", Whole),
                                  column("cusShangQian", "待收", Whole), column("cus_staID", "隶属")});
    ui->customerGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                          {QStringLiteral("cusYingShou"), SummaryKind::Sum},
                                          {QStringLiteral("cusYiShou"), SummaryKind::Sum},
                                          {QStringLiteral("cusShangQian"), SummaryKind::Sum}});
    ui->orderGrid->setColumns({column("ID", "ID"), column("salID", "订单代码"), column("salDate", "订单日期", Date),
                               column("cusName", "客户姓名"), column("salYingShou", "应收", Money),
                               column("salYiShou", "已收", Money), column("salShangQian", "待收", Money),
                               column("salLogisticsNumber", "物流单号"), column("sal_cusID", "客户代码"),
                               column("salGoodsSentTo", "货物发往"), column("salSendDate", "发货日期", Date),
                               column("salSendStatus", "发送状态"), column("salStatus", "订单状态"),
                               column("salLogisticsCarrier", "物流选择"), column("salLogisticsCost", "物流费用", Money),
                               column("salOtherCharges", "其他费用", Money), column("salRemarks", "备注")});
    ui->orderGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                       {QStringLiteral("salYingShou"), SummaryKind::Sum},
                                       {QStringLiteral("salYiShou"), SummaryKind::Sum},
                                       {QStringLiteral("salShangQian"), SummaryKind::Sum},
                                       {QStringLiteral("salLogisticsCost"), SummaryKind::Sum},
                                       {QStringLiteral("salOtherCharges"), SummaryKind::Sum}});
    ui->lineGrid->setColumns({column("ID", "ID"), column("sod_salID", "订单代码"), column("proName", "产品名称"),
                              column("supName", "供方名称"), column("sodSalesNumber", "数量", Money),
                              column("sodSalesPrice", "单价", Money), column("jine", "金额", Money),
                              column("sodRemarks", "备注")});
    ui->lineGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                      {QStringLiteral("sodSalesNumber"), SummaryKind::Sum},
                                      {QStringLiteral("jine"), SummaryKind::Sum}});
    ui->paymentGrid->setColumns({column("ID", "ID"), column("sop_salID", "订单代码"), column("sopDate", "日期", Date),
                                 column("sopMoney", "金额", Money), column("sopModeOfPayment", "支付方式"),
                                 column("sopRemarks", "备注")});
    ui->paymentGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                         {QStringLiteral("sopMoney"), SummaryKind::Sum}});
}

void TStaffBrowse::couple(QCheckBox* restricted, QCheckBox* directOnly)
{
    connect(restricted, &QCheckBox::toggled, this, [restricted, directOnly](bool on) {
        const ScopePair p = restrictedChanged({restricted->isChecked(), directOnly->isChecked()}, on);
        directOnly->setChecked(p.directOnly);
    });
    connect(directOnly, &QCheckBox::toggled, this, [restricted, directOnly](bool on) {
        const ScopePair p = directOnlyChanged({restricted->isChecked(), directOnly->isChecked()}, on);
        restricted->setChecked(p.restricted);
    });
}

void TStaffBrowse::connectControls()
{
    connect(ui->staffTree, &widgets::TreeGrid::currentRowChanged, treeTimer_, qOverload<>(&QTimer::start));
    connect(ui->customerGrid, &widgets::DataGrid::currentRowChanged, customerTimer_, qOverload<>(&QTimer::start));
    connect(ui->orderGrid, &widgets::DataGrid::currentRowChanged, orderTimer_, qOverload<>(&QTimer::start));
    for (const auto& [restricted, direct] : {std::pair{ui->orderRestricted, ui->orderDirect},
                                             std::pair{ui->lineRestricted, ui->lineDirect},
                                             std::pair{ui->paymentRestricted, ui->paymentDirect}})
        couple(restricted, direct);
    // The customer list's own box: the tree is read again on the same member.
    connect(ui->customerDirect, &QCheckBox::toggled, this, [this] { reloadTree(currentStaff()); });

    const std::pair<QPushButton*, Period> orderButtons[] = {{ui->orderToday, Period::Today},
                                                            {ui->orderMonth, Period::Month},
                                                            {ui->orderYear, Period::Year},
                                                            {ui->orderAll, Period::All}};
    for (const auto& [button, period] : orderButtons)
        connect(button, &QPushButton::clicked, this, [this, p = period] { orderPeriod(p); });
    const std::pair<QPushButton*, Period> paymentButtons[] = {{ui->paymentToday, Period::Today},
                                                              {ui->paymentMonth, Period::Month},
                                                              {ui->paymentYear, Period::Year},
                                                              {ui->paymentAll, Period::All}};
    for (const auto& [button, period] : paymentButtons)
        connect(button, &QPushButton::clicked, this, [this, p = period] { paymentPeriod(p); });
    for (QPushButton* exit : {ui->orderExit, ui->lineExit, ui->paymentExit})
        connect(exit, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->exportButton, &QPushButton::clicked, this, &TStaffBrowse::ExportClick);
    connect(ui->transferButton, &QPushButton::clicked, this, &TStaffBrowse::TransferClick);
    connect(ui->refreshButton, &QPushButton::clicked, this, &TStaffBrowse::RefreshClick);
    connect(ui->productNameSearch, &QComboBox::textActivated, this, &TStaffBrowse::searchProductName);
    connect(ui->productNameSearch->lineEdit(), &QLineEdit::textEdited, this, &TStaffBrowse::searchProductName);
    ui->productNameSearch->lineEdit()->installEventFilter(this);
    connect(ui->productCodeBox, &widgets::PickerBox::buttonClicked, this, &TStaffBrowse::searchProductCode);
    connect(ui->targetBox, &widgets::PickerBox::buttonClicked, this,
            [this] { masterdata::pickInto(*ui->targetBox, masterdata::PickerKind::Staff); });
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void TStaffBrowse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui->exportButton->setEnabled(session().hasRight(QStringLiteral("D1A")));
    ui->transferButton->setEnabled(session().hasRight(QStringLiteral("D1B")));
    // The product names of every visible line, for the name search.
    QStringList names;
    try {
        names = db::distinctTexts(connection().query(
            QStringLiteral("SELECT v.proName FROM (%1) v GROUP BY v.proName ORDER BY %2")
                .arg(salesDetailView(), connection().dialect().codePointOrder(QStringLiteral("v.proName")))));
    } catch (const db::DbError&) {
    }
    const QString text = ui->productNameSearch->currentText();
    const QSignalBlocker quiet(ui->productNameSearch);
    ui->productNameSearch->clear();
    ui->productNameSearch->addItems(names);
    ui->productNameSearch->setCurrentText(text);
    clockTimer_->start();
    showServerTime();
}

void TStaffBrowse::showServerTime()
{
    ui->clockLabel->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

// ---------------------------------------------------------------- the lists

QString TStaffBrowse::currentStaff() const
{
    return ui->staffTree->currentKey().value_or(QString());
}

QString TStaffBrowse::currentCustomerCode() const
{
    const int row = ui->customerGrid->currentRow();
    return row < 0 ? QString() : db::value::toText(ui->customerGrid->value(row, QStringLiteral("cusID")));
}

QString TStaffBrowse::currentOrderCode() const
{
    const int row = ui->orderGrid->currentRow();
    return row < 0 ? QString() : db::value::toText(ui->orderGrid->value(row, QStringLiteral("salID")));
}

db::SqlCondition TStaffBrowse::scopeOf(QCheckBox* restricted, QCheckBox* directOnly) const
{
    return staffCondition(connection().dialect(), staffScope(restricted->isChecked(), directOnly->isChecked()),
                          currentStaff());
}

void TStaffBrowse::reloadTree(const std::optional<QString>& staff)
{
    const db::SqlCondition visible = db::visibilityCondition(connection().dialect(), session().userScope);
    db::ResultSet rows;
    try {
        rows = connection().query(QStringLiteral("SELECT staID, staName, LeaderCode, staYingShou, staYiShou, staShangQian "
                                                 "FROM StaffFile WHERE %1 ORDER BY staID")
                                      .arg(visible.sql),
                                  visible.params);
    } catch (const db::DbError&) {
    }
    ui->staffTree->setResultSet(rows, staff);
}

void TStaffBrowse::reloadCustomers()
{
    treeTimer_->stop();
    const QString staff = currentStaff();
    const db::SqlCondition scope =
        staff.isEmpty() ? db::SqlCondition{QStringLiteral("1 = 0"), {}}
                        : staffCondition(connection().dialect(),
                                         ui->customerDirect->isChecked() ? StaffScope::Direct : StaffScope::Subtree, staff);
    customerList_ = viewList(connection().dialect(), customerView(), session().userScope, {scope});
    showList(*ui->customerGrid, customerList_);
    if (ui->customerGrid->rowCount() == 0)
        reloadOrders();
}

void TStaffBrowse::reloadOrders()
{
    customerTimer_->stop();
    showList(*ui->orderGrid, viewList(connection().dialect(), orderView(), session().userScope,
                                  {{QStringLiteral("v.sal_cusID = ?"), {currentCustomerCode()}}}));
    if (ui->orderGrid->rowCount() == 0)
        reloadDetails();
}

void TStaffBrowse::reloadDetails()
{
    orderTimer_->stop();
    const db::SqlCondition lines{QStringLiteral("v.sod_salID = ?"), {currentOrderCode()}};
    showList(*ui->lineGrid, viewList(connection().dialect(), salesDetailView(), session().userScope, {lines}));
    showList(*ui->paymentGrid, viewList(connection().dialect(), salesPaymentView(), session().userScope,
                                    {{QStringLiteral("v.sop_salID = ?"), {currentOrderCode()}}}));
}

void TStaffBrowse::orderPeriod(Period period)
{
    showList(*ui->orderGrid,
         viewList(connection().dialect(), orderView(), session().userScope,
                  {periodCondition(connection().dialect(), QStringLiteral("v.salDate"), period, QDate::currentDate()),
                   scopeOf(ui->orderRestricted, ui->orderDirect)}));
    if (ui->orderGrid->rowCount() == 0)
        reloadDetails();
}

void TStaffBrowse::paymentPeriod(Period period)
{
    showList(*ui->paymentGrid,
         viewList(connection().dialect(), salesPaymentView(), session().userScope,
                  {periodCondition(connection().dialect(), QStringLiteral("v.sopDate"), period, QDate::currentDate()),
                   scopeOf(ui->paymentRestricted, ui->paymentDirect)}));
}

void TStaffBrowse::listDetails(const db::ListStatement& lines)
{
    showList(*ui->lineGrid, lines);
}

void TStaffBrowse::searchProductName(const QString& text)
{
    // An empty text lists the lines without a product name.
    const db::SqlCondition name =
        text.isEmpty() ? db::SqlCondition{QStringLiteral("v.proName IS NULL"), {}}
                       : db::SqlCondition{connection().dialect().prefixCondition(QStringLiteral("v.proName")),
                                          {db::Dialect::likePrefix(text)}};
    listDetails(viewList(connection().dialect(), salesDetailView(), session().userScope,
                         {name, scopeOf(ui->lineRestricted, ui->lineDirect)}));
}

void TStaffBrowse::searchProductCode()
{
    const masterdata::PickerResult r =
        masterdata::openPicker(masterdata::PickerKind::Product, this, ui->productCodeBox->code());
    if (r.returnEmpty()) {
        ui->productCodeBox->clear();
    } else if (r.chosen()) {
        ui->productCodeBox->setText(r.record.name);
        ui->productCodeBox->setCode(r.record.code);
    }
    const QString code = ui->productCodeBox->code();
    const db::SqlCondition product = code.isEmpty()
                                         ? db::SqlCondition{QStringLiteral("v.sod_proID IS NULL"), {}}
                                         : db::SqlCondition{QStringLiteral("v.sod_proID = ?"), {code}};
    listDetails(viewList(connection().dialect(), salesDetailView(), session().userScope,
                         {product, scopeOf(ui->lineRestricted, ui->lineDirect)}));
}

bool TStaffBrowse::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->productNameSearch->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        ui->productNameSearch->setCurrentText(QString());
        listDetails(viewList(connection().dialect(), salesDetailView(), session().userScope,
                             {scopeOf(ui->lineRestricted, ui->lineDirect)}));
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- buttons

void TStaffBrowse::ExportClick()
{
    widgets::DataGrid* grid = ui->exportOrders->isChecked()     ? ui->orderGrid
                              : ui->exportLines->isChecked()    ? ui->lineGrid
                              : ui->exportPayments->isChecked() ? ui->paymentGrid
                                                                : ui->customerGrid;
    if (!security::AskExportPassword())
        return;
    const std::unique_ptr<ExportRows> rows = grid->exportRows();
    DataModule1->SaveGridDataToFile(grid->exportColumns(), *rows, 0);
}

void TStaffBrowse::RefreshClick()
{
    if (openDataRefresh(this))
        reloadTree(currentStaff());
}

void TStaffBrowse::setTransferring(bool transferring)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->transferButton), static_cast<QWidget*>(ui->targetBox),
                       static_cast<QWidget*>(ui->staffTree), static_cast<QWidget*>(ui->customerGrid)})
        w->setEnabled(!transferring);
    for (QWidget* w : {static_cast<QWidget*>(ui->staffTree->view()), static_cast<QWidget*>(ui->customerGrid)})
        ui::setBoxColour(w, transferring ? ui::idleColour() : QColor());
}

void TStaffBrowse::TransferClick()
{
    auto info = [](const QString& text) { ui::dialogs().information(Caption, text); };
    if (ui->customerGrid->rowCount() == 0) {
        info(QStringLiteral("记录不存在,无法转移!"));
        return;
    }
    const QString target = ui->targetBox->code();
    if (target.isEmpty()) {
        info(QStringLiteral("请选择目的地\"转移到\"!"));
        return;
    }
    const int row = ui->customerGrid->currentRow();
    const QString customerStaff = db::value::toText(ui->customerGrid->value(row, QStringLiteral("cus_staID")));
    if ((ui->transferCurrent->isChecked() && target == customerStaff) ||
        (ui->transferDirect->isChecked() && target == currentStaff())) {
        info(QStringLiteral("目的地与源一致,无须转移!"));
        return;
    }
    info(QStringLiteral("转移客户前,请先至少进行一次全面的数据刷新!!!"));
    if (!ui::dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("确实需要转移?")))
        return;
    setTransferring(true);
    const bool withUnsettled = ui->includeUnsettled->isChecked();
    try {
        if (ui->transferCurrent->isChecked()) {
            const QString name = db::value::toText(ui->customerGrid->value(row, QStringLiteral("cusName")));
            const TransferOutcome outcome =
                transferCustomer(connection(), currentCustomerCode(), target, withUnsettled);
            if (outcome == TransferOutcome::LeftUnsettled)
                info(QStringLiteral("客户\"") + name + QStringLiteral("\"存在未清算业务,没有完成转移!"));
            else
                info(QStringLiteral("客户\"") + name + QStringLiteral("\"已成功转移至员工\"") + ui->targetBox->text() +
                     QStringLiteral("\"!"));
        } else {
            if (ui->transferDirect->isChecked()) {
                customerList_ = viewList(connection().dialect(), customerView(), session().userScope,
                                         {staffCondition(connection().dialect(), StaffScope::Direct, currentStaff())});
                showList(*ui->customerGrid, customerList_);
            }
            // Every customer of the list moves in one transaction: a
            // failure moves none of them.
            ui->transferProgress->setValue(0);
            ui->transferProgress->show();
            transferCustomers(connection(), customersOf(connection(), customerList_), target, withUnsettled,
                              [this](int done, int total) {
                                  ui->transferProgress->setMaximum(std::max(total, 1));
                                  ui->transferProgress->setValue(done);
                                  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                              });
            ui->transferProgress->setValue(0);
            ui->transferProgress->hide();
            info(QStringLiteral("本次选定的操作已完成!"));
        }
    } catch (const db::DbError& e) {
        // Nothing moved: the controls come back with the reason shown.
        ui->transferProgress->hide();
        setTransferring(false);
        ui::dialogs().error(Caption, e.message());
        return;
    }
    setTransferring(false);
    reloadTree(currentStaff());
}

} // namespace kx::browse
