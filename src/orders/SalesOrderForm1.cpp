#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/DataModule1.h"
#include "data/GridExport.h"
#include "data/Session.h"
#include "db/BackgroundRead.h"
#include "db/RowEditor.h"
#include "masterdata/Pickers.h"
#include "orders/BoundBoxes.h"
#include "orders/ChooserLookup.h"
#include "orders/PurchaseGeneration.h"
#include "orders/ReceiptsRefresh.h"
#include "security/EduceForm1.h"
#include "ui/Colours.h"
#include "ui/Dialogs.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kx::orders {

namespace {

const QString Caption = QStringLiteral("提示框");
const QString Question = QStringLiteral("确认框");
const QString RefreshCaption = QStringLiteral("刷新收款");

QString s(const char* text) { return QString::fromUtf8(text); }

widgets::GridColumn column(const char* field, const char* caption, bool money = false)
{
    widgets::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = s(caption);
    if (money)
        c.displayFormat = QStringLiteral(",0.00;-,0.00");
    return c;
}

widgets::GridColumn idColumn()
{
    widgets::GridColumn c = column("ID", "ID");
    c.width = 56;
    return c;
}

widgets::GridColumn quantityColumn(const char* field, const char* caption)
{
    widgets::GridColumn c = column(field, caption);
    c.displayFormat = QStringLiteral(",0.00;-,0.00");
    return c;
}

widgets::GridColumn dateColumn(const char* field, const char* caption)
{
    widgets::GridColumn c = column(field, caption);
    c.displayFormat = QStringLiteral("yyyy-mm-dd");
    return c;
}

// A quantity as the quantity box shows it: no trailing zeros ("12.5", "1").
QString quantityText(const QVariant& stored)
{
    if (db::value::isNull(stored))
        return {};
    QString text = db::value::toCurrency(stored).toString(4);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QVariant rowValue(const db::ResultSet& rs, const QString& column)
{
    return rs.isEmpty() || !rs.hasColumn(column) ? QVariant() : rs.valueAt(0, column);
}

} // namespace

TSalesOrderForm1::TSalesOrderForm1(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSalesOrderForm1>()),
      store_(db::mainConnection().get(), session().userScope)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ui->mainLayout->setStretch(1, 1); // the title band keeps its height
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 1);

    orderTimer_ = new QTimer(this);
    orderTimer_->setObjectName(QStringLiteral("orderTimer"));
    orderTimer_->setSingleShot(true);
    orderTimer_->setInterval(50);
    connect(orderTimer_, &QTimer::timeout, this, &TSalesOrderForm1::showCurrentOrder);
    lineTimer_ = new QTimer(this);
    lineTimer_->setObjectName(QStringLiteral("lineTimer"));
    lineTimer_->setSingleShot(true);
    lineTimer_->setInterval(50);
    connect(lineTimer_, &QTimer::timeout, this, &TSalesOrderForm1::showCurrentLine);
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("clockTimer"));
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &TSalesOrderForm1::showServerTime);
    refresh_ = new db::BackgroundRead(db::mainConnection().get(), this);

    setUpGrids();
    setUpBoxes();
    connectControls();
    setUpQueries();
    setUpWaybillPanels();
    setUpWaybillPrinting();

    levels_.setLevel(Level::Order, {ui->orderPanel,
                                    {ui->orderModify, ui->orderAdd, ui->orderDelete, ui->orderExport},
                                    ui->orderSave, ui->orderCancel, ui->orderBar, ui->orderGrid, nullptr});
    levels_.setLevel(Level::Line, {ui->linePanel,
                                   {ui->lineModify, ui->lineAdd, ui->lineDelete, ui->generateButton},
                                   ui->lineSave, ui->lineCancel, ui->lineBar, ui->lineGrid, ui->linesPage});
    levels_.setLevel(Level::Receipt, {ui->receiptPanel, {ui->receiptModify, ui->receiptAdd, ui->receiptDelete},
                                      ui->receiptSave, ui->receiptCancel, ui->receiptBar, ui->receiptGrid,
                                      ui->receiptsPage});
    levels_.setSurroundings(ui->detailTabs, {ui->statusQueryPage, ui->otherQueryPage}, ui->printingArea,
                            {ui->includedRadio, ui->excludedRadio, ui->allInclusionRadio, ui->includeButton,
                             ui->excludeButton});
    levels_.browse();

    // The pickers this window opens show the cost column by its right.
    reloadOrders();
}

TSalesOrderForm1::~TSalesOrderForm1() = default;

void TSalesOrderForm1::setUpGrids()
{
    widgets::GridColumn yn = column("salYn", "纳入统计");
    yn.checkBox = true;
    ui->orderGrid->setColumns({
        idColumn(), column("salID", "订单代码"), dateColumn("salDate", "订单日期"),
        column("cusName", "客户姓名"), yn, column("salYingShou", "应收", true), column("salYiShou", "已收", true),
        column("salShangQian", "待收", true), column("salPrint", "快递打印"), dateColumn("salPrintDate", "快.打印日期"),
        column("salDPrint", "订单打印"), dateColumn("salDPrintDate", "订.打印日期"),
        column("cusNameAbbreviation", "客户简称"), column("salLogisticsNumber", "物流单号"),
        column("sal_cusID", "客户代码"), column("salGoodsSentTo", "货物发往"), dateColumn("salSendDate", "发货日期"),
        column("salSendStatus", "发送状态"), column("salStatus", "订单状态"),
        column("salLogisticsCarrier", "物流选择"), column("salLogisticsCost", "物流费用", true),
        column("salOtherCharges", "其他费用", true), column("salRemarks", "备注"), column("salEditDate", "修改日期"),
        column("salTitle", "订单标题"), column("salTuiKuan", "退款状态"),
    });
    ui->orderGrid->setFixedColumns(5);
    using widgets::SummaryKind;
    ui->orderGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                       {QStringLiteral("salYingShou"), SummaryKind::Sum},
                                       {QStringLiteral("salYiShou"), SummaryKind::Sum},
                                       {QStringLiteral("salShangQian"), SummaryKind::Sum},
                                       {QStringLiteral("salPrint"), SummaryKind::Sum},
                                       {QStringLiteral("salLogisticsCost"), SummaryKind::Sum},
                                       {QStringLiteral("salOtherCharges"), SummaryKind::Sum}});

    widgets::GridColumn cost = column("ChengBen", "成本", true);
    cost.visible = false;
    ui->lineGrid->setColumns({idColumn(), column("sod_salID", "订单代码"), column("proName", "产品名称"),
                              column("supName", "供方名称"), quantityColumn("sodSalesNumber", "数量"),
                              column("sodSalesPrice", "单价", true), column("jine", "金额", true),
                              column("sodRemarks", "备注"), cost});
    ui->lineGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                      {QStringLiteral("sodSalesNumber"), SummaryKind::Sum},
                                      {QStringLiteral("jine"), SummaryKind::Sum},
                                      {QStringLiteral("ChengBen"), SummaryKind::Sum}});
    ui->receiptGrid->setColumns({idColumn(), column("sop_salID", "订单代码"), dateColumn("sopDate", "日期"),
                                 column("sopMoney", "金额", true), column("sopModeOfPayment", "支付方式"),
                                 column("sopRemarks", "备注")});
    ui->receiptGrid->setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count},
                                         {QStringLiteral("sopMoney"), SummaryKind::Sum}});
}

void TSalesOrderForm1::setUpBoxes()
{
    orderBoxes_ = new BoundBoxes(this);
    orderBoxes_->add(QStringLiteral("salDate"), ui->salDateBox, FieldKind::Date);
    orderBoxes_->add(QStringLiteral("salGoodsSentTo"), ui->goodsSentToBox);
    orderBoxes_->add(QStringLiteral("salStatus"), ui->statusBox, FieldKind::Choice);
    orderBoxes_->add(QStringLiteral("salSendStatus"), ui->sendStatusBox, FieldKind::Choice);
    orderBoxes_->add(QStringLiteral("salSendDate"), ui->sendDateBox, FieldKind::Date);
    orderBoxes_->add(QStringLiteral("salLogisticsCarrier"), ui->carrierBox, FieldKind::Choice);
    orderBoxes_->add(QStringLiteral("salLogisticsCost"), ui->logisticsCostBox, FieldKind::Money);
    orderBoxes_->add(QStringLiteral("salLogisticsNumber"), ui->logisticsNumberBox);
    orderBoxes_->add(QStringLiteral("salOtherCharges"), ui->otherChargesBox, FieldKind::Money);
    orderBoxes_->add(QStringLiteral("salRemarks"), ui->remarksBox);
    lineBoxes_ = new BoundBoxes(this);
    lineBoxes_->add(QStringLiteral("sodSalesPrice"), ui->priceBox, FieldKind::Money);
    lineBoxes_->add(QStringLiteral("sodCosts"), ui->costBox, FieldKind::Money);
    lineBoxes_->add(QStringLiteral("sodRemarks"), ui->lineRemarksBox);
    receiptBoxes_ = new BoundBoxes(this);
    receiptBoxes_->add(QStringLiteral("sopDate"), ui->receiptDateBox, FieldKind::Date);
    receiptBoxes_->add(QStringLiteral("sopMoney"), ui->receiptMoneyBox, FieldKind::Money);
    receiptBoxes_->add(QStringLiteral("sopModeOfPayment"), ui->paymentModeBox, FieldKind::Choice);
    receiptBoxes_->add(QStringLiteral("sopRemarks"), ui->receiptRemarksBox);

    // A quantity is a decimal(10,2): digits and one point, nothing else.
    ui->quantityBox->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}(\\.[0-9]{0,2})?")), ui->quantityBox));
    for (QWidget* w : {static_cast<QWidget*>(ui->customerChooser->lineEdit()),
                       static_cast<QWidget*>(ui->productChooser->lineEdit()),
                       static_cast<QWidget*>(ui->quantityBox), static_cast<QWidget*>(ui->receiptMoneyBox)})
        ui::setBoxColour(w, ui::requiredColour());
    for (QWidget* panel : {ui->orderPanel, ui->linePanel, ui->receiptPanel})
        ui::setReadableWhenDisabled(panel);
    for (QWidget* hidden : {ui->customerCodeBox, ui->productCodeBox, ui->fileCostBox, ui->supplierCodeBox})
        hidden->hide();
    ui->orderIdBox->setReadOnly(true);
    ui->refreshProgress->hide();
    // The contents panel takes the edit colour.
    ui::setPanelColour(ui->printingArea, ui::fromWindowsColour(session().editColour));
    // Double-clicking a status drop-down sets its usual value.
    for (QComboBox* combo : {ui->statusBox, ui->sendStatusBox}) {
        combo->installEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
}

void TSalesOrderForm1::connectControls()
{
    connect(ui->orderGrid, &widgets::DataGrid::currentRowChanged, orderTimer_, qOverload<>(&QTimer::start));
    connect(ui->lineGrid, &widgets::DataGrid::currentRowChanged, lineTimer_, qOverload<>(&QTimer::start));
    connect(ui->receiptGrid, &widgets::DataGrid::currentRowChanged, this, &TSalesOrderForm1::showCurrentReceipt);

    const std::pair<QPushButton*, void (TSalesOrderForm1::*)()> handlers[] = {
        {ui->orderAdd, &TSalesOrderForm1::OrderAddClick},
        {ui->orderModify, &TSalesOrderForm1::OrderModifyClick},
        {ui->orderSave, &TSalesOrderForm1::OrderSaveClick},
        {ui->orderCancel, &TSalesOrderForm1::OrderCancelClick},
        {ui->orderDelete, &TSalesOrderForm1::OrderDeleteClick},
        {ui->orderExport, &TSalesOrderForm1::ExportClick},
        {ui->lineAdd, &TSalesOrderForm1::LineAddClick},
        {ui->lineModify, &TSalesOrderForm1::LineModifyClick},
        {ui->lineSave, &TSalesOrderForm1::LineSaveClick},
        {ui->lineCancel, &TSalesOrderForm1::LineCancelClick},
        {ui->lineDelete, &TSalesOrderForm1::LineDeleteClick},
        {ui->generateButton, &TSalesOrderForm1::GenerateClick},
        {ui->receiptAdd, &TSalesOrderForm1::ReceiptAddClick},
        {ui->receiptModify, &TSalesOrderForm1::ReceiptModifyClick},
        {ui->receiptSave, &TSalesOrderForm1::ReceiptSaveClick},
        {ui->receiptCancel, &TSalesOrderForm1::ReceiptCancelClick},
        {ui->receiptDelete, &TSalesOrderForm1::ReceiptDeleteClick},
        {ui->refreshReceiptsButton, &TSalesOrderForm1::RefreshReceiptsClick},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
    for (QPushButton* exit : {ui->orderExit, ui->lineExit, ui->receiptExit})
        connect(exit, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a box must not press a button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(ui->customerChooser, &widgets::ChooserBox::textTyped, this, &TSalesOrderForm1::customerTyped);
    connect(ui->customerChooser, &widgets::ChooserBox::doubleClicked, this, [this] {
        ui->customerChooser->clear();
        customerTyped(QString());
    });
    connect(ui->customerChooser, &widgets::ChooserBox::entryChosen, this, &TSalesOrderForm1::customerChosen);
    connect(ui->customerChooser, &widgets::ChooserBox::buttonClicked, this, &TSalesOrderForm1::customerPicker);
    connect(ui->productChooser, &widgets::ChooserBox::textTyped, this, &TSalesOrderForm1::productTyped);
    connect(ui->productChooser, &widgets::ChooserBox::doubleClicked, this, [this] {
        ui->productChooser->clear();
        productTyped(QString());
    });
    connect(ui->productChooser, &widgets::ChooserBox::entryChosen, this, &TSalesOrderForm1::productChosen);
    connect(ui->productChooser, &widgets::ChooserBox::buttonClicked, this, &TSalesOrderForm1::productPicker);
    connect(ui->supplierChooser, &widgets::ChooserBox::textTyped, this, &TSalesOrderForm1::supplierTyped);
    connect(ui->supplierChooser, &widgets::ChooserBox::doubleClicked, this, [this] {
        ui->supplierChooser->clear();
        supplierTyped(QString());
    });
    connect(ui->supplierChooser, &widgets::ChooserBox::entryChosen, this, &TSalesOrderForm1::supplierChosen);
    connect(ui->supplierChooser, &widgets::ChooserBox::buttonClicked, this, &TSalesOrderForm1::supplierPicker);
}

void TSalesOrderForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSalesOrderForm1::FormShow()
{
    applyRights();
    showDesignHint();
    fillDropDowns();
    // The split is known once the window has its size.
    showPrintingArea(ui->showPrintCheck->isChecked());
    clockTimer_->start();
    showServerTime();
}

void TSalesOrderForm1::showServerTime()
{
    ui->clockLabel->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

void TSalesOrderForm1::applyRights()
{
    const Session& ses = session();
    auto show = [&](const char* right, std::initializer_list<QWidget*> widgets) {
        const bool visible = ses.hasRight(QString::fromLatin1(right));
        for (QWidget* w : widgets)
            w->setVisible(visible);
    };
    show("C1A", {ui->orderModify});
    show("C1B", {ui->orderAdd});
    show("C1C", {ui->orderDelete});
    show("C1D", {ui->orderExport});
    show("C1E", {ui->lineModify});
    show("C1F", {ui->lineAdd});
    show("C1G", {ui->lineDelete});
    show("C1H", {ui->generateButton});
    show("C1I", {ui->costBox, ui->costLabel, ui->fileCostLabel});
    show("C1J", {ui->receiptModify});
    show("C1K", {ui->receiptAdd});
    show("C1L", {ui->receiptDelete});
    show("C1S", {ui->headerCheck});
    show("C1T", {ui->printOrderButton});
    show("C1U", {ui->costCheck});
    show("C1M", {ui->exportTemplateButton});
    show("C1N", {ui->designWaybillButton});
    show("C1O", {ui->previewWaybillButton});
    show("C1P", {ui->printWaybillButton, ui->batchPrintButton});
    show("C1Q", {ui->recipientModify});
    show("C1R", {ui->senderModify});
}

void TSalesOrderForm1::fillDropDowns()
{
    // The boxes keep their texts; an empty carrier is an entry of its own.
    auto refill = [](QComboBox* box, const QStringList& values) {
        const QString text = box->currentText();
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(values);
        box->setCurrentText(text);
    };
    const QStringList carriers = store_.carriers();
    refill(ui->carrierBox, carriers);
    refill(ui->carrierSearch, carriers);
    refill(ui->paymentModeBox, store_.waysOfPayment());
}

// ---------------------------------------------------------------- showing

void TSalesOrderForm1::reloadOrders(std::optional<qint64> id)
{
    const db::ListStatement statement =
        salesOrderList(store_, selection_, inclusion(), QDate::currentDate());
    try {
        ui->orderGrid->setStatement(store_.connection(), statement, id);
    } catch (const db::DbError&) {
        // A date or search text the database cannot read gives an empty
        // list, without a message.
        using Kind = OrderSelection::Kind;
        const bool quiet = selection_.kind == Kind::DateRange || selection_.kind == Kind::ShortName ||
                           selection_.kind == Kind::LogisticsNumber;
        if (!quiet)
            throw;
        ui->orderGrid->setStatement(store_.connection(),
                                    salesOrderList(store_, {OrderSelection::Kind::Nothing}, inclusion(),
                                                   QDate::currentDate()));
    }
    // An empty list signals no row change: the panels are emptied here.
    if (ui->orderGrid->rowCount() == 0)
        showCurrentOrder();
}

std::optional<qint64> TSalesOrderForm1::currentOrderId() const
{
    return ui->orderGrid->currentKey();
}

QString TSalesOrderForm1::currentOrderCode() const
{
    return ui->orderCodeBox->text();
}

std::optional<qint64> TSalesOrderForm1::currentLineId() const
{
    const int row = ui->lineGrid->currentRow();
    if (row < 0)
        return std::nullopt;
    return db::value::toInt64(ui->lineGrid->value(row, QStringLiteral("ID")));
}

std::optional<qint64> TSalesOrderForm1::currentReceiptId() const
{
    const int row = ui->receiptGrid->currentRow();
    if (row < 0)
        return std::nullopt;
    return db::value::toInt64(ui->receiptGrid->value(row, QStringLiteral("ID")));
}

void TSalesOrderForm1::showCurrentOrder()
{
    orderTimer_->stop();
    const std::optional<qint64> id = currentOrderId();
    // One read gives the order's columns, its customer's name and the
    // recipient's columns.
    try {
        orderRow_ = id ? store_.orderListRow(*id) : db::ResultSet();
    } catch (const db::DbError&) {
        orderRow_ = db::ResultSet();
    }
    const QString code = db::value::toText(rowValue(orderRow_, QStringLiteral("salID")));
    const QString customer = db::value::toText(rowValue(orderRow_, QStringLiteral("sal_cusID")));
    ui->orderCodeBox->setText(code);
    ui->customerCodeBox->setText(customer);
    ui->customerChooser->setText(db::value::toText(rowValue(orderRow_, QStringLiteral("cusName"))));
    ui->orderIdBox->setText(id && !orderRow_.isEmpty() ? QString::number(*id) : QString());
    orderBoxes_->show([this](const QString& c) { return rowValue(orderRow_, c); });
    showRecipient(orderRow_);
    if (orderRow_.isEmpty()) {
        clearDetails();
        return;
    }
    reloadLines();
    reloadReceipts();
}

void TSalesOrderForm1::clearDetails()
{
    ui->lineGrid->setResultSet({});
    ui->receiptGrid->setResultSet({});
    lineRow_ = db::ResultSet();
    for (QLineEdit* box : {ui->productCodeBox, ui->supplierCodeBox, ui->quantityBox, ui->fileCostBox})
        box->clear();
    ui->productChooser->clear();
    ui->supplierChooser->clear();
    ui->fileCostLabel->clear();
    lineBoxes_->clear();
    receiptBoxes_->clear();
}

void TSalesOrderForm1::reloadLines(std::optional<qint64> id)
{
    db::ResultSet lines;
    try {
        lines = store_.lineView(currentOrderCode());
    } catch (const db::DbError&) {
        // A failing read leaves the grid empty.
    }
    ui->lineGrid->setResultSet(lines);
    if (id)
        ui->lineGrid->locate(QStringLiteral("ID"), *id);
    if (ui->lineGrid->rowCount() == 0)
        showCurrentLine();
}

void TSalesOrderForm1::reloadReceipts(std::optional<qint64> id)
{
    db::ResultSet receipts;
    try {
        receipts = store_.receipts(currentOrderCode());
    } catch (const db::DbError&) {
    }
    ui->receiptGrid->setResultSet(receipts);
    if (id)
        ui->receiptGrid->locate(QStringLiteral("ID"), *id);
    showCurrentReceipt();
}

void TSalesOrderForm1::showCurrentLine()
{
    lineTimer_->stop();
    const std::optional<qint64> id = currentLineId();
    lineRow_ = db::ResultSet();
    QString product, supplier;
    std::optional<ProductFacts> facts;
    QString supplierName;
    try {
        if (id)
            lineRow_ = store_.connection().query(QStringLiteral("SELECT * FROM SalesOrderDetails WHERE ID = ?"), {*id});
        product = db::value::toText(rowValue(lineRow_, QStringLiteral("sod_proID")));
        supplier = db::value::toText(rowValue(lineRow_, QStringLiteral("sod_supID")));
        if (!lineRow_.isEmpty()) {
            facts = store_.product(product);
            supplierName = store_.supplierName(supplier);
        }
    } catch (const db::DbError&) {
        // Showing a line is best effort; the grid still lists it.
    }
    ui->productCodeBox->setText(product);
    ui->supplierCodeBox->setText(supplier);
    ui->quantityBox->setText(quantityText(rowValue(lineRow_, QStringLiteral("sodSalesNumber"))));
    ui->productChooser->setText(facts ? facts->name : QString());
    ui->supplierChooser->setText(supplierName);
    showFileCost(facts ? facts->fileCost : QVariant());
    lineBoxes_->show([this](const QString& c) { return rowValue(lineRow_, c); });
}

void TSalesOrderForm1::showCurrentReceipt()
{
    const int row = ui->receiptGrid->currentRow();
    receiptBoxes_->show([this, row](const QString& c) {
        return row < 0 ? QVariant() : ui->receiptGrid->value(row, c);
    });
}

void TSalesOrderForm1::showFileCost(const QVariant& cost)
{
    ui->fileCostBox->setText(db::value::isNull(cost) ? QString() : db::value::toCurrency(cost).toString(4));
    ui->fileCostLabel->setText(db::value::isNull(cost) ? QString() : db::value::toCurrency(cost).toDisplayString());
}

std::optional<qint64> TSalesOrderForm1::neighbourKey(const widgets::DataGrid& grid, const QString& keyColumn)
{
    const int row = grid.currentRow();
    for (const int other : {row + 1, row - 1}) {
        if (row >= 0 && other >= 0 && other < grid.rowCount())
            return db::value::toInt64(grid.value(other, keyColumn));
    }
    return std::nullopt;
}

// ------------------------------------------------------------ edit modes

bool TSalesOrderForm1::orderPlainChanged() const
{
    return ui->orderCodeBox->text() != db::value::toText(rowValue(orderRow_, QStringLiteral("salID"))) ||
           ui->customerCodeBox->text() != db::value::toText(rowValue(orderRow_, QStringLiteral("sal_cusID")));
}

bool TSalesOrderForm1::linePlainChanged() const
{
    return ui->productCodeBox->text() != db::value::toText(rowValue(lineRow_, QStringLiteral("sod_proID"))) ||
           ui->supplierCodeBox->text() != db::value::toText(rowValue(lineRow_, QStringLiteral("sod_supID"))) ||
           ui->quantityBox->text() != quantityText(rowValue(lineRow_, QStringLiteral("sodSalesNumber")));
}

void TSalesOrderForm1::leaveOrderLevel()
{
    levels_.leave();
    for (QWidget* w : {static_cast<QWidget*>(ui->orderCodeBox), static_cast<QWidget*>(ui->customerChooser),
                       static_cast<QWidget*>(ui->salDateBox)})
        w->setEnabled(true);
}

void TSalesOrderForm1::leaveLevel()
{
    if (levels_.isEditing(Level::Order))
        leaveOrderLevel();
    else
        levels_.leave();
}

bool TSalesOrderForm1::askDiscard(bool changed)
{
    return !changed || confirm(QStringLiteral("放弃保存数据吗?"));
}

void TSalesOrderForm1::setTotalsStale(bool stale)
{
    ui->refreshReceiptsButton->setText(stale ? RefreshCaption : QStringLiteral("刷新完毕"));
    QPalette palette = ui->refreshReceiptsButton->palette();
    palette.setColor(QPalette::ButtonText,
                     stale ? QApplication::palette(ui->refreshReceiptsButton).color(QPalette::ButtonText) : Qt::red);
    ui->refreshReceiptsButton->setPalette(palette);
}

void TSalesOrderForm1::info(const QString& text) const
{
    ui::dialogs().information(Caption, text);
}

bool TSalesOrderForm1::confirm(const QString& text) const
{
    return ui::dialogs().okCancel(Question, text);
}

void TSalesOrderForm1::reject()
{
    if (levels_.editing()) {
        const bool changed = levels_.isEditing(Level::Order)
                                 ? levels_.inserting(Level::Order) || orderBoxes_->edited() || orderPlainChanged()
                             : levels_.isEditing(Level::Line)
                                 ? levels_.inserting(Level::Line) || lineBoxes_->edited() || linePlainChanged()
                                 : levels_.inserting(Level::Receipt) || receiptBoxes_->edited();
        if (!askDiscard(changed))
            return;
        leaveLevel();
    }
    if (refreshRunning())
        refresh_->wait();
    QDialog::reject();
}

bool TSalesOrderForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto isPartOf = [watched](QComboBox* combo) {
            return watched == combo || (combo->lineEdit() && watched == combo->lineEdit());
        };
        if (isPartOf(ui->statusBox) && ui->statusBox->isEnabled())
            ui->statusBox->setCurrentText(endedState());
        else if (isPartOf(ui->sendStatusBox) && ui->sendStatusBox->isEnabled())
            ui->sendStatusBox->setCurrentText(sentState());
        // The search box and the carrier search reset the list.
        else if (watched == ui->searchBox) {
            ui->searchBox->clear();
            selectList({});
        } else if (isPartOf(ui->carrierSearch)) {
            ui->carrierSearch->setCurrentText(QString());
            selectList({});
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kx::orders
