/*
 * Runs the product window, in which a product grid drives two grids of purchase and sales lines
 * and a set of boxes shows the profit figures. A change of product starts a timer whose handler
 * reloads both line grids; the period and range buttons instead build a new condition list and
 * replace the contents of one grid. The boxes are recomputed only by the constructor and by a
 * sales period button, so after a change of product or range they still describe the earlier
 * choice. BrowseViews supplies the SQL, and computeProfitOverview turns the sums into texts.
 */
#include "browse/ProductBrowse.h"

#include "browse/BrowseSupport.h"
#include "browse/DataRefreshLink.h"
#include "data/ConnectionHolder.h"

#include "ui_ProductBrowse.h"

#include <QShowEvent>
#include <QTimer>

namespace kx::browse {

namespace {

// Why the overview is only close to the truth: receipts and charges are
// shared out over an order's lines by their share of its receivable.
const char* const NoteLines[] = {
    "为了提高输入效率，在订单收款录入时，没有要求货款与产品相对应。",
    "系统采取了此方法“在订单内，按相关产品应收款占此订单总应收款的比例，",
    "来分摊本产品所应承担的物流费用、其他费用，亦包括本产品的已收款”，",
    "来实现数据的近似统计，这会导致“利润概况”显示框的数据与实际情况",
    "可能会有一些细微的差别。有多么细微？如果仔细，当是可以感受到的！",
};

// Words for the title of the profit box, which is why All has a longer form than its button.
QString periodWord(Period period)
{
    switch (period) {
    case Period::Today: return QStringLiteral("本日");
    case Period::Month: return QStringLiteral("本月");
    case Period::Year: return QStringLiteral("本年");
    case Period::All: break;
    }
    return QStringLiteral("所有时段");
}

QString rangeWord(SalesRange range)
{
    switch (range) {
    case SalesRange::Included: return QStringLiteral("已纳入");
    case SalesRange::Excluded: return QStringLiteral("已剔除");
    case SalesRange::All: break;
    }
    return QStringLiteral("所有");
}

} // namespace

TProductBrowse::TProductBrowse(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TProductBrowse>())
{
    // Creates the widgets that everything below uses, so it has to come first.
    ui->setupUi(this);
    setUpGrids();
    QStringList note;
    for (const char* line : NoteLines)
        note << QString::fromUtf8(line);
    ui->noteLabel->setText(note.join(QStringLiteral("\n\n")));
    // toggled reports changes only, so the starting state of the panel is set here and the check
    // box takes over from then on.
    ui->notePanel->setVisible(false);

    // Created before the connections and the first load, because a row change calls start on
    // productTimer_.
    productTimer_ = dependantTimer(this, "productTimer", [this] { showCurrentProduct(); });
    clockTimer_ = clockTimer(this, ui->clockLabel);

    // Starting a running QTimer begins its interval again, so quick moves through the products do
    // not query both views for each row passed.
    connect(ui->productGrid, &widgets::DataGrid::currentRowChanged, this, [this] { productTimer_->start(); });
    connect(ui->includeIdleCheck, &QCheckBox::toggled, this, [this] { loadProducts(); });
    connect(ui->refreshButton, &QPushButton::clicked, this, &TProductBrowse::RefreshClick);
    connect(ui->exportButton, &QPushButton::clicked, this, &TProductBrowse::ExportClick);
    connect(ui->noteCheck, &QCheckBox::toggled, ui->notePanel, &QWidget::setVisible);
    connectPeriods(ui->purchaseToday, ui->purchaseMonth, ui->purchaseYear, ui->purchaseAll,
                   [this](Period p) { purchasePeriod(p); });
    connectPeriods(ui->salesToday, ui->salesMonth, ui->salesYear, ui->salesAll, [this](Period p) { salesPeriod(p); });
    for (QRadioButton* option : {ui->rangeIncluded, ui->rangeExcluded, ui->rangeAll}) {
        // A choice toggles two radio buttons, the one going off and the one going on; acting only
        // on the latter loads the grid once.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rangeChosen();
        });
    }
    connect(ui->purchaseClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->salesClose, &QPushButton::clicked, this, &QDialog::reject);

    loadProducts();
    showView(ui->purchaseGrid, purchaseDetailView(), {});
    // The opening figures are summed over the base tables, so received covers every payment; a
    // sales period button later switches to the shares apportioned to the lines.
    showOverview(overallProfitSums(db::mainConnection().get().dialect()));
    ui->profitBox->setTitle(profitCaption(periodWord(Period::All), std::nullopt));
}

// Defined here, where ui_ProductBrowse.h makes the Ui class complete; the header only declares it,
// and unique_ptr cannot delete an incomplete type.
TProductBrowse::~TProductBrowse() = default;

void TProductBrowse::setUpGrids()
{
    using namespace columns;
    ui->productGrid->setColumns({text("proID", "产品代码"), text("proName", "产品名称"), whole("proYingShou", "应收"),
                                 whole("proYiShou", "已收"), percent("proYiShouBiLi", "已收占比", false),
                                 whole("proShangQian", "待收"), whole("proCorrespondingCost", "成本"),
                                 whole("proGrossProfit", "毛利"), percent("proGrossProfitBiLi", "毛利占比", true),
                                 whole("proInNumber", "采购数量"), whole("proOutNumber", "销售数量"),
                                 whole("proCunNumber", "库存数量")});
    // The two ratio columns are left out, since ratios of single products do not add up to a
    // meaningful total.
    ui->productGrid->setFooterSummaries(footer("proID", {"proYingShou", "proYiShou", "proShangQian",
                                                         "proCorrespondingCost", "proGrossProfit", "proInNumber",
                                                         "proOutNumber", "proCunNumber"}));
    // Counts from the left, so product code and name must stay the first two columns.
    ui->productGrid->setFixedColumns(2);

    // The first argument of a column is its name in the sub-select, so renaming an alias such as
    // jine in purchaseDetailView has to be followed here and in the footer.
    ui->purchaseGrid->setColumns({id(), text("pod_purID", "采购代码"), date("purDate", "采购日期"),
                                  text("pod_proID", "产品代码"), text("proName", "产品名称"),
                                  money("podPurchaseNumber", "采购数量"), money("podPurchasePrice", "采购单价"),
                                  money("jine", "金额"), text("supName", "供方名称"), text("supID", "供方代码"),
                                  text("podRemarks", "备注"), text("pod_Auto_salID", "自.订单代码"),
                                  text("pod_Auto_sod_ID", "自.订单明细ID"), text("pod_Auto_cusID", "自.客户代码"),
                                  text("pod_Auto_cusName", "自.客户姓名")});
    // Quantity and amount are summed but the unit price is not: 2 at 10 and 3 at 20 make 5 pieces
    // and 80, while 30 would mean nothing.
    ui->purchaseGrid->setFooterSummaries(footer("ID", {"podPurchaseNumber", "jine"}));

    ui->salesGrid->setColumns({id(), text("sod_salID", "订单代码"), date("salDate", "销售日期"),
                               text("sod_proID", "产品代码"), text("proName", "产品名称"),
                               money("sodSalesNumber", "销售数量"), money("sodSalesPrice", "销售单价"),
                               money("jine", "金额"), text("supName", "供方名称"), text("cusName", "客户名称"),
                               text("staName", "员工名称"), text("sodRemarks", "备注"), check("salYn", "纳入统计")});
    ui->salesGrid->setFooterSummaries(footer("ID", {"sodSalesNumber", "jine"}));
}

void TProductBrowse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; the steps below run only when the program shows the window.
    if (event->spontaneous())
        return;
    enableExport(ui->exportButton, "D2A");
    clockTimer_->start();
    // Fills the label at once instead of leaving it until the first tick.
    showServerTime(ui->clockLabel);
}

void TProductBrowse::loadProducts(std::optional<qint64> keepKey)
{
    // Without keepKey, as on opening and on toggling the idle check box, no earlier product is
    // asked for.
    showList(ui->productGrid, productList(ui->includeIdleCheck->isChecked()), keepKey);
}

QString TProductBrowse::currentProduct() const
{
    return gridText(ui->productGrid, QStringLiteral("proID"));
}

void TProductBrowse::showCurrentProduct()
{
    // Read when the timer fires, not when the row changed, and used for both grids so that they
    // show the same product. Any period or range chosen before is dropped from the two lists.
    const QString product = currentProduct();
    showView(ui->purchaseGrid, purchaseDetailView(), {equalTo(QStringLiteral("v.pod_proID"), product)});
    showView(ui->salesGrid, salesDetailView(), {equalTo(QStringLiteral("v.sod_proID"), product)});
}

void TProductBrowse::purchasePeriod(Period period)
{
    QList<db::SqlCondition> conditions{periodOn(QStringLiteral("purDate"), period)};
    // Without the tick the period covers the lines of all products, whatever row is current.
    if (ui->purchaseRestricted->isChecked())
        conditions << equalTo(QStringLiteral("v.pod_proID"), currentProduct());
    showView(ui->purchaseGrid, purchaseDetailView(), conditions);
}

SalesRange TProductBrowse::range() const
{
    if (ui->rangeIncluded->isChecked())
        return SalesRange::Included;
    // All is also the answer when none of the three buttons is checked.
    return ui->rangeExcluded->isChecked() ? SalesRange::Excluded : SalesRange::All;
}

void TProductBrowse::salesPeriod(Period period)
{
    db::Connection& connection = db::mainConnection().get();
    // This one list of conditions feeds both the grid and the sums, so the boxes cover exactly the
    // lines the view is asked for. A condition added for only one of them would make the two
    // disagree.
    QList<db::SqlCondition> conditions{periodOn(QStringLiteral("salDate"), period)};
    // Stays empty unless the list is restricted to the current product, so the caption gets a name
    // only when the figures belong to one product.
    std::optional<QString> productName;
    if (ui->salesRestricted->isChecked()) {
        conditions << equalTo(QStringLiteral("v.sod_proID"), currentProduct());
        productName = gridText(ui->productGrid, QStringLiteral("proName"));
    }
    conditions << salesRangeCondition(connection.dialect(), range());
    ui->profitBox->setTitle(profitCaption(periodWord(period), productName, rangeWord(range())));
    showView(ui->salesGrid, salesDetailView(), conditions);
    showOverview(salesProfitSums(connection.dialect(), conditions));
}

void TProductBrowse::rangeChosen()
{
    // Lists by range alone: neither the period last chosen nor the current product applies, and
    // the profit boxes and their title stay as they are.
    showView(ui->salesGrid, salesDetailView(), {salesRangeCondition(db::mainConnection().get().dialect(), range())});
}

std::vector<std::pair<QLineEdit*, QString ProfitOverview::*>> TProductBrowse::overviewBoxes() const
{
    // The one table that pairs boxes with fields. showOverview writes through it and overview
    // reads back through it, so a new figure is added here once and works both ways.
    return {
        {ui->receivableBox, &ProfitOverview::receivable},
        {ui->receivedBox, &ProfitOverview::received},
        {ui->costBox, &ProfitOverview::cost},
        {ui->logisticsBox, &ProfitOverview::logistics},
        {ui->otherBox, &ProfitOverview::other},
        {ui->outstandingBox, &ProfitOverview::outstanding},
        {ui->actualGrossBox, &ProfitOverview::actualGross},
        {ui->actualProfitBox, &ProfitOverview::actualProfit},
        {ui->actualRateBox, &ProfitOverview::actualRate},
        {ui->theoreticalGrossBox, &ProfitOverview::theoreticalGross},
        {ui->theoreticalProfitBox, &ProfitOverview::theoreticalProfit},
        {ui->theoreticalRateBox, &ProfitOverview::theoreticalRate},
    };
}

void TProductBrowse::showOverview(const db::BoundSql& sums)
{
    ProfitInputs inputs;
    try {
        // If the read throws a DbError, the assignment does not happen and inputs keeps its
        // initial values. Other exceptions pass through.
        inputs = profitInputs(db::mainConnection().get().query(sums.sql, sums.params));
    } catch (const db::DbError&) {
        // Zeros, as when nothing was summed.
    }
    const ProfitOverview o = computeProfitOverview(inputs);
    for (const auto& [box, text] : overviewBoxes())
        box->setText(o.*text);
}

ProfitOverview TProductBrowse::overview() const
{
    ProfitOverview o;
    // Takes the texts from the boxes instead of computing them again, so no query is run.
    for (const auto& [box, text] : overviewBoxes())
        o.*text = box->text();
    return o;
}

void TProductBrowse::RefreshClick()
{
    // The refresh rewrites the figures; the cursor returns to the same product.
    const std::optional<qint64> key = ui->productGrid->currentKey();
    // Returns only when that window is closed, so the reload below reads the figures as the
    // refresh left them.
    openDataRefresh(this);
    loadProducts(key);
}

void TProductBrowse::ExportClick()
{
    // The product grid is exported when neither of the other two options is checked.
    if (ui->exportPurchases->isChecked())
        exportGrid(ui->purchaseGrid);
    else if (ui->exportSales->isChecked())
        exportGrid(ui->salesGrid);
    else
        exportGrid(ui->productGrid);
}

} // namespace kx::browse
