// The sales order window's list queries: the status and settlement radio
// buttons, the inclusion filter with "纳入" / "剔除"; "显/隐".

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/IniFile.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "widgets/DateBox.h"

#include <QEvent>

namespace kx::orders {

void TSalesOrderForm1::setUpQueries()
{
    using Kind = OrderSelection::Kind;
    // The radio buttons pick states by position: 0 awaits payment, 1 awaits receipt, 2 is a
    // completed trade and 3 a closed one. Reordering orderStates would silently change what they
    // select.
    const QStringList& states = orderStates();
    setUpSelections({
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
    });
    // Uses clicked, which Qt does not emit for setChecked, so setInclusion can switch the button
    // from code without starting another query.
    for (QRadioButton* radio : {ui->includedRadio, ui->excludedRadio, ui->allInclusionRadio})
        connect(radio, &QRadioButton::clicked, this, [this] { selectList({}); });
    connect(ui->includeButton, &QPushButton::clicked, this, &TSalesOrderForm1::IncludeClick);
    connect(ui->excludeButton, &QPushButton::clicked, this, &TSalesOrderForm1::ExcludeClick);

    connect(ui->showPrintCheck, &QCheckBox::toggled, this, &TSalesOrderForm1::showPrintingArea);
    connect(ui->printOrderButton, &QPushButton::clicked, this, &TSalesOrderForm1::PrintOrderClick);

    // The toggled signal fires only on a change, so the check box's initial state has to be
    // applied once by hand.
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

void TSalesOrderForm1::IncludeClick()
{
    setInclusion(true);
}

void TSalesOrderForm1::ExcludeClick()
{
    setInclusion(false);
}

// Does nothing without a current order. The flag is written first and the filters are reset before
// the reload; otherwise excluding an order while 已纳入 is chosen would drop it from the list at
// once.
void TSalesOrderForm1::setInclusion(bool included)
{
    const std::optional<qint64> id = currentOrderId();
    if (!id)
        return;
    setIncluded(store_.connection(), *id, included);
    // The order stays in view whichever filter was chosen.
    ui->allInclusionRadio->setChecked(true);
    setSelection({});
    reloadOrders(id);
}

void TSalesOrderForm1::showPrintingArea(bool shown)
{
    ui->printPanel->setVisible(shown);
    if (shown) {
        // Gives the upper part 54 percent: a height of 500 splits into 270 and 230. The minimum of
        // 100 keeps both sizes above zero while the splitter has no real height yet, as may happen
        // during construction; showEvent splits again later.
        const int height = std::max(ui->rightSplitter->height(), 100);
        const int above = height * 54 / 100;
        ui->rightSplitter->setSizes({above, height - above});
    }
}

} // namespace kx::orders
