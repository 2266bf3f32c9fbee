/*
 * Runs a dialog that leads from suppliers to their purchase orders and on to the goods and
 * payments of one order. Cursor moves in the supplier and purchase grids start timers, whose
 * handlers read the dependent lists by the current key. Period buttons and product searches fill
 * the same grids by other conditions, limited to the current supplier only where the page's own
 * box is ticked. The goods searches all pass through showGoods, which adds that limit.
 */
#include "browse/SupplierBrowse.h"

#include "browse/BrowseSupport.h"
#include "data/ConnectionHolder.h"
#include "masterdata/Pickers.h"

#include "ui_SupplierBrowse.h"

#include <QEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace kx::browse {

TSupplierBrowse::TSupplierBrowse(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TSupplierBrowse>())
{
    ui->setupUi(this);
    setUpGrids();

    // The cursor handlers connected below use these timers, so they have to be created before the
    // first list is shown.
    supplierTimer_ = dependantTimer(this, "supplierTimer", [this] { showCurrentSupplier(); });
    purchaseTimer_ = dependantTimer(this, "purchaseTimer", [this] { showCurrentPurchase(); });
    clockTimer_ = clockTimer(this, ui->clockLabel);

    connect(ui->supplierGrid, &widgets::DataGrid::currentRowChanged, this, [this] { supplierTimer_->start(); });
    connect(ui->purchaseGrid, &widgets::DataGrid::currentRowChanged, this, [this] { purchaseTimer_->start(); });
    connect(ui->exportButton, &QPushButton::clicked, this, &TSupplierBrowse::ExportClick);
    connectPeriods(ui->purchaseToday, ui->purchaseMonth, ui->purchaseYear, ui->purchaseAll,
                   [this](Period p) { purchasePeriod(p); });
    connectPeriods(ui->paymentToday, ui->paymentMonth, ui->paymentYear, ui->paymentAll,
                   [this](Period p) { paymentPeriod(p); });
    // currentTextChanged also fires when code changes the text. Whoever refills or empties the box
    // therefore has to block its signals, as showEvent() and ProductNameDblClick() do.
    connect(ui->productNameBox, &QComboBox::currentTextChanged, this, &TSupplierBrowse::ProductNameChanged);
    ui->productNameBox->lineEdit()->installEventFilter(this);
    connect(ui->productCodeBox, &widgets::PickerBox::buttonClicked, this, &TSupplierBrowse::ProductCodeClick);
    connect(ui->goodsClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->paymentClose, &QPushButton::clicked, this, &QDialog::reject);

    showList(ui->supplierGrid, supplierList());
    // With no conditions the grid opens on the orders of all suppliers, not only those of the
    // current one.
    showView(ui->purchaseGrid, purchaseOrderView(), {});
}

// Placed here because the unique_ptr needs the complete Ui type, which the header only
// forward-declares.
TSupplierBrowse::~TSupplierBrowse() = default;

// The supID and purID fields named here are the keys that currentSupplier() and
// showCurrentPurchase() look up in the grids, so a renamed field has to change there too.
void TSupplierBrowse::setUpGrids()
{
    using namespace columns;
    ui->supplierGrid->setColumns({id(), text("supID", "供方代码"), text("supName", "供方名称"),
                                  money("supYingShou", "应付"), money("supYiShou", "已付"),
                                  money("supShangQian", "待付")});
    ui->supplierGrid->setFooterSummaries(footer("ID", {"supYingShou", "supYiShou", "supShangQian"}));

    ui->purchaseGrid->setColumns({id(), text("purID", "采购代码"), date("purDate", "采购日期"),
                                  text("supName", "供方名称"), money("purYingShou", "应付"), money("purYiShou", "已付"),
                                  money("purShangQian", "待付"), text("purLogisticsNumber", "物流单号"),
                                  text("purGoodsSentTo", "货物发往"), date("purSendDate", "发送日期"),
                                  text("purSendStatus", "发送状态"), text("purStatus", "采购状态"),
                                  text("purLogisticsCarrier", "物流选择"), money("purLogisticsCost", "物流费用"),
                                  money("purOtherCharges", "其他费用"), text("purRemarks", "备注"),
                                  text("pur_Auto_salID", "自.订单代码"), text("pur_Auto_cusID", "自.客户代码"),
                                  text("pur_Auto_cusName", "自.客户姓名")});
    ui->purchaseGrid->setFooterSummaries(
        footer("ID", {"purYingShou", "purYiShou", "purShangQian", "purLogisticsCost", "purOtherCharges"}));

    ui->goodsGrid->setColumns({id(), text("pod_purID", "采购代码"), text("proName", "产品名称"),
                               money("podPurchaseNumber", "数量"), money("podPurchasePrice", "单价"),
                               money("jine", "金额"), text("supName", "供方名称"), text("podRemarks", "备注"),
                               text("pod_Auto_salID", "自.订单代码"), text("pod_Auto_sod_ID", "自.订单明细ID"),
                               text("pod_Auto_cusID", "自.客户代码"), text("pod_Auto_cusName", "自.客户姓名")});
    ui->goodsGrid->setFooterSummaries(footer("ID", {"podPurchaseNumber", "jine"}));

    ui->paymentGrid->setColumns({id(), text("pop_purID", "采购代码"), date("popDate", "日期"),
                                 money("popMoney", "金额"), text("popRemarks", "备注")});
    ui->paymentGrid->setFooterSummaries(footer("ID", {"popMoney"}));
}

void TSupplierBrowse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Being restored by the window system also sends a show event; only a show by the program
    // reads the rights and names again.
    if (event->spontaneous())
        return;
    enableExport(ui->exportButton, "D3A");
    QStringList names;
    try {
        db::Connection& connection = db::mainConnection().get();
        const db::ResultSet rs = connection.query(purchaseProductNamesSql(connection.dialect()));
        for (int r = 0; r < rs.rowCount(); ++r)
            names << db::value::toText(rs.valueAt(r, 0));
    } catch (const db::DbError&) {
        // An empty drop-down: the search still takes typed text.
    }
    // Without the blocker, clear(), addItems() and setCurrentText() could each change the text and
    // so run ProductNameChanged(), replacing the goods list with searches the user never asked
    // for. The typed text is saved before the box is cleared.
    const QSignalBlocker quiet(ui->productNameBox);
    const QString text = ui->productNameBox->currentText();
    ui->productNameBox->clear();
    ui->productNameBox->addItems(names);
    ui->productNameBox->setCurrentText(text);
    clockTimer_->start();
    showServerTime(ui->clockLabel);
}

bool TSupplierBrowse::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->productNameBox->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        ProductNameDblClick();
        // The double-click ends here and does not reach the line edit, so it does not select a
        // word there.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TSupplierBrowse::currentSupplier() const
{
    return gridText(ui->supplierGrid, QStringLiteral("supID"));
}

// Runs when the supplier timer fires. It replaces the orders on show, including a list that a
// period button put there.
void TSupplierBrowse::showCurrentSupplier()
{
    showView(ui->purchaseGrid, purchaseOrderView(), {equalTo(QStringLiteral("v.pur_supID"), currentSupplier())});
}

void TSupplierBrowse::showCurrentPurchase()
{
    // One code serves both reads, so the goods and the payments belong to the same order.
    const QString purchase = gridText(ui->purchaseGrid, QStringLiteral("purID"));
    showView(ui->goodsGrid, purchaseDetailView(), {equalTo(QStringLiteral("v.pod_purID"), purchase)});
    showView(ui->paymentGrid, purchasePaymentView(), {equalTo(QStringLiteral("v.pop_purID"), purchase)});
}

// With the box unticked the period is the only condition, so orders of every supplier appear;
// ticking it adds the supplier under the cursor at the time of the click.
void TSupplierBrowse::purchasePeriod(Period period)
{
    QList<db::SqlCondition> conditions{periodOn(QStringLiteral("purDate"), period)};
    if (ui->purchaseRestricted->isChecked())
        conditions << equalTo(QStringLiteral("v.pur_supID"), currentSupplier());
    showView(ui->purchaseGrid, purchaseOrderView(), conditions);
}

// The payment view names the supplier's code supID, while the order view calls it pur_supID; the
// two conditions are not interchangeable.
void TSupplierBrowse::paymentPeriod(Period period)
{
    QList<db::SqlCondition> conditions{periodOn(QStringLiteral("popDate"), period)};
    if (ui->paymentRestricted->isChecked())
        conditions << equalTo(QStringLiteral("v.supID"), currentSupplier());
    showView(ui->paymentGrid, purchasePaymentView(), conditions);
}

// The search may be an empty condition, as ProductNameDblClick() passes it. What remains then is
// the supplier limit, or no limit at all if the box is unticked.
void TSupplierBrowse::showGoods(const db::SqlCondition& search)
{
    QList<db::SqlCondition> conditions{search};
    if (ui->goodsRestricted->isChecked())
        conditions << equalTo(QStringLiteral("v.supID"), currentSupplier());
    showView(ui->goodsGrid, purchaseDetailView(), conditions);
}

void TSupplierBrowse::ProductNameChanged(const QString& text)
{
    showGoods(productNameSearch(db::mainConnection().get().dialect(), QStringLiteral("v.proName"), text));
}

void TSupplierBrowse::ProductNameDblClick()
{
    {
        // Emptying the box would otherwise run ProductNameChanged() with an empty text and read
        // the goods under that condition first. The inner block releases the signals again before
        // the one read that is wanted.
        const QSignalBlocker quiet(ui->productNameBox);
        ui->productNameBox->setCurrentText(QString());
    }
    showGoods({});
}

// The search follows in any case, using the code left in the box when the picker returns.
void TSupplierBrowse::ProductCodeClick()
{
    masterdata::pickInto(*ui->productCodeBox, masterdata::PickerKind::Product);
    showGoods(productCodeSearch(QStringLiteral("v.pod_proID"), ui->productCodeBox->code()));
}

// The choices are tested in turn, and the supplier grid is exported when none of the three is
// ticked.
void TSupplierBrowse::ExportClick()
{
    if (ui->exportPurchases->isChecked())
        exportGrid(ui->purchaseGrid);
    else if (ui->exportGoods->isChecked())
        exportGrid(ui->goodsGrid);
    else if (ui->exportPayments->isChecked())
        exportGrid(ui->paymentGrid);
    else
        exportGrid(ui->supplierGrid);
}

} // namespace kx::browse
