/*
 * Runs a dialog of dependent lists: the staff tree, the customers, their orders, and the goods
 * lines and payments of one order. A cursor move starts a timer, whose handler reads the next list
 * by the current key; where a list comes back empty, the handler calls the next reload itself.
 * Period buttons and searches fill the same lower grids under other conditions, limited by the
 * member chosen in the tree. TransferClick moves customers to another staff member, using either
 * the current row or the statement kept in customerList_, and then reads the tree again.
 */
#include "browse/StaffBrowse.h"

#include "ui_StaffBrowse.h"

#include "browse/BrowseSupport.h"
#include "browse/CustomerTransfer.h"
#include "browse/DataRefreshLink.h"
#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "masterdata/Pickers.h"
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
// The key on which the tree's cursor is placed when the dialog opens.
const QString ReservedStaff = QStringLiteral("00000000");

// Asks the holder on each use, so the dialog keeps no connection reference of its own.
db::Connection& connection() { return db::mainConnection().get(); }

// A list over a view under the user's visibility and the conditions.
db::ListStatement visibleList(const QString& view, const QList<db::SqlCondition>& conditions)
{
    return viewList(connection().dialect(), view, session().userScope, conditions);
}

} // namespace

TStaffBrowse::TStaffBrowse(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TStaffBrowse>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ui->mainLayout->setStretch(1, 1);
    // The timers have to exist before connectControls(), which passes three of them to connect()
    // as receivers.
    treeTimer_ = dependantTimer(this, "treeTimer", [this] { reloadCustomers(); });
    customerTimer_ = dependantTimer(this, "customerTimer", [this] { reloadOrders(); });
    orderTimer_ = dependantTimer(this, "orderTimer", [this] { reloadDetails(); });
    clockTimer_ = clockTimer(this, ui->clockLabel);
    ui->transferProgress->hide();
    setUpGrids();
    connectControls();
    // Opening: the tree with the cursor on the reserved record, which
    // lists the customers at once.
    reloadTree(ReservedStaff);
    reloadCustomers();
}

// Defined here because the header only forward-declares Ui::TStaffBrowse, and the unique_ptr needs
// the complete type to delete it.
TStaffBrowse::~TStaffBrowse() = default;

// The field names given here are also used for lookups: currentCustomerCode() reads cusID,
// currentOrderCode() reads salID, and TransferClick() reads cusName and cus_staID. Change a name
// in both places together.
void TStaffBrowse::setUpGrids()
{
    ui->staffTree->setColumns({columns::text("staID", "代码"), columns::text("staName", "姓名"), columns::whole("staYingShou", "应收"),
                               columns::whole("staYiShou", "已收"), columns::whole("staShangQian", "待收")});
    // LeaderCode ties a row to its parent. It is no visible column, yet reloadTree() has to keep
    // it in its SELECT for the tree to be built.
    ui->staffTree->setKeyFields(QStringLiteral("staID"), QStringLiteral("LeaderCode"));
    ui->staffTree->setFooterSummaries(footer("staID", {"staYingShou", "staYiShou", "staShangQian"}));
    ui->customerGrid->setColumns({columns::id(), columns::text("cusID", "代码"), columns::text("cusName", "姓名"),
                                  columns::whole("cusYingShou", "应收"), columns::whole("cusYiShou", "已收"),
                                  columns::whole("cusShangQian", "待收"), columns::text("cus_staID", "隶属")});
    ui->customerGrid->setFooterSummaries(footer("ID", {"cusYingShou", "cusYiShou", "cusShangQian"}));
    ui->orderGrid->setColumns({columns::id(), columns::text("salID", "订单代码"), columns::date("salDate", "订单日期"),
                               columns::text("cusName", "客户姓名"), columns::money("salYingShou", "应收"),
                               columns::money("salYiShou", "已收"), columns::money("salShangQian", "待收"),
                               columns::text("salLogisticsNumber", "物流单号"), columns::text("sal_cusID", "客户代码"),
                               columns::text("salGoodsSentTo", "货物发往"), columns::date("salSendDate", "发货日期"),
                               columns::text("salSendStatus", "发送状态"), columns::text("salStatus", "订单状态"),
                               columns::text("salLogisticsCarrier", "物流选择"), columns::money("salLogisticsCost", "物流费用"),
                               columns::money("salOtherCharges", "其他费用"), columns::text("salRemarks", "备注")});
    ui->orderGrid->setFooterSummaries(
        footer("ID", {"salYingShou", "salYiShou", "salShangQian", "salLogisticsCost", "salOtherCharges"}));
    ui->lineGrid->setColumns({columns::id(), columns::text("sod_salID", "订单代码"), columns::text("proName", "产品名称"),
                              columns::text("supName", "供方名称"), columns::money("sodSalesNumber", "数量"),
                              columns::money("sodSalesPrice", "单价"), columns::money("jine", "金额"),
                              columns::text("sodRemarks", "备注")});
    ui->lineGrid->setFooterSummaries(footer("ID", {"sodSalesNumber", "jine"}));
    ui->paymentGrid->setColumns({columns::id(), columns::text("sop_salID", "订单代码"), columns::date("sopDate", "日期"),
                                 columns::money("sopMoney", "金额"), columns::text("sopModeOfPayment", "支付方式"),
                                 columns::text("sopRemarks", "备注")});
    ui->paymentGrid->setFooterSummaries(footer("ID", {"sopMoney"}));
}

// Each handler gives both box states to a rule function and writes only the partner box.
// setChecked() emits toggled only on a real change, so the two handlers may trigger each other but
// stop as soon as the rule leaves the partner as it is.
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
    // Calling start() on a running timer restarts it, so cursor moves that follow each other
    // faster than the interval lead to one read, for the row where the cursor comes to rest.
    // qOverload<> picks the start() without arguments, which keeps the timer's own interval.
    connect(ui->staffTree, &widgets::TreeGrid::currentRowChanged, treeTimer_, qOverload<>(&QTimer::start));
    connect(ui->customerGrid, &widgets::DataGrid::currentRowChanged, customerTimer_, qOverload<>(&QTimer::start));
    connect(ui->orderGrid, &widgets::DataGrid::currentRowChanged, orderTimer_, qOverload<>(&QTimer::start));
    for (const auto& [restricted, direct] : {std::pair{ui->orderRestricted, ui->orderDirect},
                                             std::pair{ui->lineRestricted, ui->lineDirect},
                                             std::pair{ui->paymentRestricted, ui->paymentDirect}})
        couple(restricted, direct);
    // The customer list's own box: the tree is read again on the same member.
    connect(ui->customerDirect, &QCheckBox::toggled, this, [this] { reloadTree(currentStaff()); });

    connectPeriods(ui->orderToday, ui->orderMonth, ui->orderYear, ui->orderAll, [this](Period p) { orderPeriod(p); });
    connectPeriods(ui->paymentToday, ui->paymentMonth, ui->paymentYear, ui->paymentAll,
                   [this](Period p) { paymentPeriod(p); });
    for (QPushButton* exit : {ui->orderExit, ui->lineExit, ui->paymentExit})
        connect(exit, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->exportButton, &QPushButton::clicked, this, &TStaffBrowse::ExportClick);
    connect(ui->transferButton, &QPushButton::clicked, this, &TStaffBrowse::TransferClick);
    connect(ui->refreshButton, &QPushButton::clicked, this, &TStaffBrowse::RefreshClick);
    // Both signals come from user action only: a choice in the drop-down and typing in the edit.
    // Setting the text from code, as showEvent() and eventFilter() do, therefore starts no search.
    connect(ui->productNameSearch, &QComboBox::textActivated, this, &TStaffBrowse::searchProductName);
    connect(ui->productNameSearch->lineEdit(), &QLineEdit::textEdited, this, &TStaffBrowse::searchProductName);
    // A double-click in the text goes to the inner line edit and not to the combo box, so the
    // filter has to sit there.
    ui->productNameSearch->lineEdit()->installEventFilter(this);
    connect(ui->productCodeBox, &widgets::PickerBox::buttonClicked, this, &TStaffBrowse::searchProductCode);
    connect(ui->targetBox, &widgets::PickerBox::buttonClicked, this,
            [this] { masterdata::pickInto(*ui->targetBox, masterdata::PickerKind::Staff); });
    // Push buttons in a QDialog are auto-default, so Enter in a search box could press one of
    // them, for instance the transfer button. Switching both properties off prevents that.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void TStaffBrowse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Rights and names are read only when the program itself shows the dialog.
    if (event->spontaneous())
        return;
    enableExport(ui->exportButton, "D1A");
    ui->transferButton->setEnabled(session().hasRight(QStringLiteral("D1B")));
    // The product names of every visible line, for the name search.
    QStringList names;
    // A failed query leaves the names empty and the dialog still opens, since a search also takes
    // typed text. The two-argument arg() fills both places in one pass, so a percent sequence
    // inside the view's text is not taken for a place marker.
    try {
        names = db::distinctTexts(connection().query(
            QStringLiteral("SELECT v.proName FROM (%1) v GROUP BY v.proName ORDER BY %2")
                .arg(salesDetailView(), connection().dialect().codePointOrder(QStringLiteral("v.proName")))));
    } catch (const db::DbError&) {
    }
    // The text has to be read before clear(), which empties the edit as well; it is put back after
    // the refill so that showing the dialog again keeps what the user typed.
    const QString text = ui->productNameSearch->currentText();
    const QSignalBlocker quiet(ui->productNameSearch);
    ui->productNameSearch->clear();
    ui->productNameSearch->addItems(names);
    ui->productNameSearch->setCurrentText(text);
    clockTimer_->start();
    // Fills the label at once instead of leaving it until the timer first fires.
    showServerTime(ui->clockLabel);
}

// ---------------------------------------------------------------- the lists

QString TStaffBrowse::currentStaff() const
{
    // Without a current record this gives an empty string, which reloadCustomers() takes as "no
    // member chosen".
    return ui->staffTree->currentKey().value_or(QString());
}

QString TStaffBrowse::currentCustomerCode() const
{
    return gridText(ui->customerGrid, QStringLiteral("cusID"));
}

QString TStaffBrowse::currentOrderCode() const
{
    return gridText(ui->orderGrid, QStringLiteral("salID"));
}

// The boxes and the tree's cursor are read at the moment of the call, so a list already on show
// does not change when a box is ticked; the next period button or search picks it up.
db::SqlCondition TStaffBrowse::scopeOf(QCheckBox* restricted, QCheckBox* directOnly) const
{
    return staffCondition(connection().dialect(), staffScope(restricted->isChecked(), directOnly->isChecked()),
                          currentStaff());
}

// Puts the cursor on the given key after the read. A failed query hands the tree an empty result
// set, so old totals do not stay on show as if they were current. The customers are not read here;
// they follow when the tree reports a cursor change.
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
    // The constructor also calls this directly, perhaps with the timer already pending; stopping
    // it saves a second read of the same list.
    treeTimer_->stop();
    const QString staff = currentStaff();
    // With no member chosen, "1 = 0" matches no row, so the grid is empty instead of listing
    // customers without a staff limit.
    const db::SqlCondition scope =
        staff.isEmpty() ? db::SqlCondition{QStringLiteral("1 = 0"), {}}
                        : staffCondition(connection().dialect(),
                                         ui->customerDirect->isChecked() ? StaffScope::Direct : StaffScope::Subtree, staff);
    // Kept because a transfer of the whole list works from this statement and not from the grid's
    // rows.
    customerList_ = visibleList(customerView(), {scope});
    showList(ui->customerGrid, customerList_);
    // An empty grid has no row to move to, so the orders are read from here; otherwise those of
    // the previous customer could stay on show. reloadOrders() passes an empty result on to
    // reloadDetails() in the same way.
    if (ui->customerGrid->rowCount() == 0)
        reloadOrders();
}

void TStaffBrowse::reloadOrders()
{
    customerTimer_->stop();
    showList(ui->orderGrid, visibleList(orderView(), {equalTo(QStringLiteral("v.sal_cusID"), currentCustomerCode())}));
    if (ui->orderGrid->rowCount() == 0)
        reloadDetails();
}

void TStaffBrowse::reloadDetails()
{
    orderTimer_->stop();
    // Read once, so that the goods lines and the payments belong to the same order.
    const QString order = currentOrderCode();
    showList(ui->lineGrid, visibleList(salesDetailView(), {equalTo(QStringLiteral("v.sod_salID"), order)}));
    showList(ui->paymentGrid, visibleList(salesPaymentView(), {equalTo(QStringLiteral("v.sop_salID"), order)}));
}

// Replaces the current customer's orders. The customer plays no part here: the list is limited by
// the period and by the tree's member, as far as the two boxes ask for it.
void TStaffBrowse::orderPeriod(Period period)
{
    showList(ui->orderGrid, visibleList(orderView(), {periodOn(QStringLiteral("salDate"), period),
                                                      scopeOf(ui->orderRestricted, ui->orderDirect)}));
    if (ui->orderGrid->rowCount() == 0)
        reloadDetails();
}

// Fills only the payment grid. No other list hangs on a payment, so nothing has to follow an empty
// result.
void TStaffBrowse::paymentPeriod(Period period)
{
    showList(ui->paymentGrid, visibleList(salesPaymentView(), {periodOn(QStringLiteral("sopDate"), period),
                                                               scopeOf(ui->paymentRestricted, ui->paymentDirect)}));
}

// Connected to each edit of the text, so every keystroke runs a query and replaces the goods lines
// of the current order.
void TStaffBrowse::searchProductName(const QString& text)
{
    // An empty text lists the lines without a product name.
    showList(ui->lineGrid,
             visibleList(salesDetailView(), {productNameSearch(connection().dialect(), QStringLiteral("v.proName"), text),
                                             scopeOf(ui->lineRestricted, ui->lineDirect)}));
}

// The search runs whatever the outcome of the picker, with the code that the box holds once the
// picker returns.
void TStaffBrowse::searchProductCode()
{
    masterdata::pickInto(*ui->productCodeBox, masterdata::PickerKind::Product);
    showList(ui->lineGrid, visibleList(salesDetailView(),
                                       {productCodeSearch(QStringLiteral("v.sod_proID"), ui->productCodeBox->code()),
                                        scopeOf(ui->lineRestricted, ui->lineDirect)}));
}

bool TStaffBrowse::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click drops the name condition altogether and lists all lines within the scope,
    // unlike a search for an empty text. The event then goes on to the base class, so the line
    // edit is not cut off from it.
    if (watched == ui->productNameSearch->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        ui->productNameSearch->setCurrentText(QString());
        showList(ui->lineGrid, visibleList(salesDetailView(), {scopeOf(ui->lineRestricted, ui->lineDirect)}));
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- buttons

void TStaffBrowse::ExportClick()
{
    // The customer grid is the fallback when none of the three other choices is ticked.
    widgets::DataGrid* grid = ui->exportOrders->isChecked()     ? ui->orderGrid
                              : ui->exportLines->isChecked()    ? ui->lineGrid
                              : ui->exportPayments->isChecked() ? ui->paymentGrid
                                                                : ui->customerGrid;
    exportGrid(grid);
}

// The tree shows totals stored in StaffFile, so it is read again once the refresh call returns,
// with the cursor on the same member.
void TStaffBrowse::RefreshClick()
{
    openDataRefresh(this);
    reloadTree(currentStaff());
}

// Locks the controls that could change the source or the target during a transfer. Once
// TransferClick() has called this with true, both its error path and its normal end have to call
// it with false, or the controls stay disabled.
void TStaffBrowse::setTransferring(bool transferring)
{
    // The casts give the braced list one element type, which the differing widget classes would
    // not yield by themselves.
    for (QWidget* w : {static_cast<QWidget*>(ui->transferButton), static_cast<QWidget*>(ui->targetBox),
                       static_cast<QWidget*>(ui->staffTree), static_cast<QWidget*>(ui->customerGrid)})
        w->setEnabled(!transferring);
    for (QWidget* w : {static_cast<QWidget*>(ui->staffTree->view()), static_cast<QWidget*>(ui->customerGrid)})
        ui::setBoxColour(w, transferring ? ui::idleColour() : QColor());
}

// Checks first and changes nothing until the user confirms: there must be a customer, a target,
// and a target that differs from the source. Then either the current customer is moved alone or
// the whole list behind the grid in one go.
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
    // Taken from the row and not from the tree, because a list over a subtree also holds customers
    // of subordinate members.
    const QString customerStaff = db::value::toText(ui->customerGrid->value(row, QStringLiteral("cus_staID")));
    // Example: the tree stands on 00000010 and the current customer belongs to 00000012. Moving
    // that customer to 00000012 is refused, while 00000010 is accepted. The remaining choice has
    // no such test, as its list may span several members.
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
            // An ordinary outcome and not an error: the customer stays with its present member and
            // the user is told why.
            if (outcome == TransferOutcome::LeftUnsettled)
                info(QStringLiteral("客户\"") + name + QStringLiteral("\"存在未清算业务,没有完成转移!"));
            else
                info(QStringLiteral("客户\"") + name + QStringLiteral("\"已成功转移至员工\"") + ui->targetBox->text() +
                     QStringLiteral("\"!"));
        } else {
            // Reads the list again with direct customers only, whatever customerDirect says, so
            // that the grid shows what is about to move. If the subtree lists five customers and
            // two are direct, only those two go to transferCustomers().
            if (ui->transferDirect->isChecked()) {
                customerList_ = visibleList(customerView(), {staffCondition(connection().dialect(), StaffScope::Direct,
                                                                            currentStaff())});
                showList(ui->customerGrid, customerList_);
            }
            // Every customer of the list moves in one transaction: a
            // failure moves none of them.
            ui->transferProgress->setValue(0);
            ui->transferProgress->show();
            transferCustomers(connection(), customersOf(connection(), customerList_), target, withUnsettled,
                              [this](int done, int total) {
                                  // A progress bar with a range of 0 to 0 shows a busy animation,
                                  // so a total of 0 is raised to 1.
                                  ui->transferProgress->setMaximum(std::max(total, 1));
                                  ui->transferProgress->setValue(done);
                                  // The transfer runs on the GUI thread, so the bar repaints only
                                  // if events are processed in between. Mouse and key input is
                                  // held back, which keeps a click from starting another action
                                  // halfway through.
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
    // Also reached when the customer was left unsettled. Staying on the same member lets the user
    // see the list from which the customers were moved.
    reloadTree(currentStaff());
}

} // namespace kx::browse
