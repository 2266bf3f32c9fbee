// The sales order window's list queries: the status and settlement radio
// buttons, the period buttons and the date query, the search box, the
// carrier search, the inclusion filter with "纳入" / "剔除"; "显/隐" and
// the order report's header text.

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/IniFile.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "widgets/DateBox.h"

#include <QButtonGroup>
#include <QEvent>

namespace kx::orders {

namespace {

const QString HeaderSection = QStringLiteral("TaiTou");
const QString HeaderKey = QStringLiteral("订单抬头");

} // namespace

void TSalesOrderForm1::setUpQueries()
{
    using Kind = OrderSelection::Kind;
    const QStringList& states = orderStates();
    // One group of radio buttons across the rows: one of them is chosen.
    statusGroup_ = new QButtonGroup(this);
    const std::pair<QRadioButton*, OrderSelection> choices[] = {
        {ui->sentRadio, {Kind::SendStatus, QStringLiteral("已发送")}},
        {ui->notSentRadio, {Kind::SendStatus, QStringLiteral("未发送")}},
        {ui->sendOtherRadio, {Kind::SendOther}},
        {ui->successRadio, {Kind::OrderStatus, states.at(2)}},
        {ui->awaitingPaymentRadio, {Kind::OrderStatus, states.at(0)}},
        {ui->awaitingReceiptRadio, {Kind::OrderStatus, states.at(1)}},
        {ui->closedRadio, {Kind::OrderStatus, states.at(3)}},
        {ui->orderOtherRadio, {Kind::OrderOther}},
        {ui->settledRadio, {Kind::Settled}},
        {ui->unsettledRadio, {Kind::Unsettled}},
        {ui->noneRadio, {Kind::Nothing}},
        {ui->allOrdersRadio, {Kind::None}},
    };
    for (const auto& [radio, selection] : choices) {
        statusGroup_->addButton(radio);
        connect(radio, &QRadioButton::clicked, this, [this, selection] { selectList(selection); });
    }
    connect(ui->thisYearButton, &QPushButton::clicked, this, [this] { selectList({Kind::ThisYear}); });
    connect(ui->thisMonthButton, &QPushButton::clicked, this, [this] { selectList({Kind::ThisMonth}); });
    connect(ui->todayButton, &QPushButton::clicked, this, [this] { selectList({Kind::Today}); });
    connect(ui->dateQueryButton, &QPushButton::clicked, this, [this] {
        OrderSelection range{Kind::DateRange};
        range.from = ui->fromDateBox->text().trimmed();
        range.to = ui->toDateBox->text().trimmed();
        // A text that is no date lists nothing, without a message.
        if (!widgets::dateAcceptable(range.from) || !widgets::dateAcceptable(range.to))
            range = {Kind::Nothing};
        selectList(range);
    });
    connect(ui->searchButton, &QPushButton::clicked, this, &TSalesOrderForm1::searchClick);
    connect(ui->searchBox, &QLineEdit::returnPressed, this, &TSalesOrderForm1::searchClick);
    ui->carrierSearch->lineEdit()->setPlaceholderText(QStringLiteral("物流检索"));
    ui->carrierSearch->setMinimumWidth(160);
    connect(ui->carrierSearch, &QComboBox::textActivated, this,
            [this](const QString& text) { selectList({Kind::Carrier, text}); });
    connect(ui->carrierSearch->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { selectList({Kind::Carrier, text}); });
    for (QObject* box : {static_cast<QObject*>(ui->searchBox), static_cast<QObject*>(ui->carrierSearch->lineEdit())})
        box->installEventFilter(this);

    for (QRadioButton* radio : {ui->includedRadio, ui->excludedRadio, ui->allInclusionRadio})
        connect(radio, &QRadioButton::clicked, this, [this] { selectList({}); });
    connect(ui->includeButton, &QPushButton::clicked, this, &TSalesOrderForm1::IncludeClick);
    connect(ui->excludeButton, &QPushButton::clicked, this, &TSalesOrderForm1::ExcludeClick);

    connect(ui->showPrintCheck, &QCheckBox::toggled, this, &TSalesOrderForm1::showPrintingArea);
    connect(ui->headerCheck, &QCheckBox::toggled, this, &TSalesOrderForm1::headerToggled);
    connect(ui->headerSave, &QPushButton::clicked, this, &TSalesOrderForm1::HeaderSaveClick);
    connect(ui->headerCancel, &QPushButton::clicked, this, &TSalesOrderForm1::HeaderCancelClick);
    connect(ui->printOrderButton, &QPushButton::clicked, this, &TSalesOrderForm1::PrintOrderClick);

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    ui->fromDateBox->setText(today);
    ui->toDateBox->setText(today);
    showPrintingArea(ui->showPrintCheck->isChecked());
}

Inclusion TSalesOrderForm1::inclusion() const
{
    if (ui->includedRadio->isChecked())
        return Inclusion::Included;
    if (ui->excludedRadio->isChecked())
        return Inclusion::Excluded;
    return Inclusion::All;
}

void TSalesOrderForm1::selectList(const OrderSelection& selection)
{
    selection_ = selection;
    reloadOrders();
}

void TSalesOrderForm1::searchClick()
{
    const QString text = ui->searchBox->text();
    if (text.isEmpty()) {
        selectList({});
        return;
    }
    const auto kind =
        ui->logisticsNumberRadio->isChecked() ? OrderSelection::Kind::LogisticsNumber : OrderSelection::Kind::ShortName;
    selectList({kind, text});
}

void TSalesOrderForm1::IncludeClick()
{
    setInclusion(true);
}

void TSalesOrderForm1::ExcludeClick()
{
    setInclusion(false);
}

void TSalesOrderForm1::setInclusion(bool included)
{
    const std::optional<qint64> id = currentOrderId();
    if (!id)
        return;
    setIncluded(store_.connection(), *id, included);
    // The order stays in view whichever filter was chosen.
    ui->allInclusionRadio->setChecked(true);
    selection_ = {};
    reloadOrders(id);
}

void TSalesOrderForm1::showPrintingArea(bool shown)
{
    ui->printPanel->setVisible(shown);
    if (shown) {
        const int height = std::max(ui->rightSplitter->height(), 100);
        const int above = height * 54 / 100;
        ui->rightSplitter->setSizes({above, height - above});
    }
}

void TSalesOrderForm1::headerToggled(bool checked)
{
    ui->headerPanel->setVisible(checked);
    if (checked)
        ui->headerTextBox->setText(IniReadString(session().settingsPath, HeaderSection, HeaderKey));
}

void TSalesOrderForm1::HeaderSaveClick()
{
    // A failed write is not reported: the box shows what the file holds.
    IniWriteString(session().settingsPath, HeaderSection, HeaderKey, ui->headerTextBox->text());
    ui->headerTextBox->setText(IniReadString(session().settingsPath, HeaderSection, HeaderKey));
    ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("已成功保存到配置文件!"));
    ui->headerCheck->setChecked(false);
}

void TSalesOrderForm1::HeaderCancelClick()
{
    ui->headerCheck->setChecked(false);
}

} // namespace kx::orders
