#pragma once

#include "db/ResultSet.h"
#include "masterdata/Pickers.h"
#include "orders/ChooserLookup.h"
#include "orders/EditLevels.h"
#include "orders/OrderReport.h"
#include "orders/OrderSelection.h"
#include "orders/OrderStore.h"
#include "widgets/DataGrid.h"
#include "widgets/GridColumns.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kx::db {
class BackgroundRead;
class ListStatement;
class RowEditor;
}

namespace kx::widgets {
class ChooserBox;
}

namespace kx::orders {

class BoundBoxes;

// The controls of an order window that the shared machinery drives. The
// window fills them in after building its form.
struct OrderEntryControls {
    widgets::DataGrid* orderGrid = nullptr;
    widgets::DataGrid* lineGrid = nullptr;
    widgets::DataGrid* paymentGrid = nullptr;
    // The order panel's plain boxes.
    QLineEdit* orderCode = nullptr;
    QLineEdit* partyCode = nullptr;             // hidden: the customer or supplier code
    widgets::ChooserBox* partyChooser = nullptr;
    QLineEdit* orderId = nullptr;
    QComboBox* statusBox = nullptr;              // double-click: "已结束"
    QComboBox* sendStatusBox = nullptr;          // double-click: "已发送"
    // The line panel's plain boxes.
    widgets::ChooserBox* productChooser = nullptr;
    QLineEdit* productCode = nullptr;
    QLineEdit* quantity = nullptr;
    QLineEdit* fileCost = nullptr;               // hidden: the product's proCosts
    QLabel* fileCostLabel = nullptr;             // may be null
    QWidget* paymentAmount = nullptr;            // takes the focus on a new payment
    // The three levels' buttons, by level: add, modify, save, cancel, delete, exit.
    struct Bar {
        QPushButton *add = nullptr, *modify = nullptr, *save = nullptr, *cancel = nullptr, *remove = nullptr,
                    *exit = nullptr;
    };
    Bar orderBar, lineBar, paymentBar;
    QPushButton* exportButton = nullptr;
    // "刷新收款" / "刷新付款", the progress bar under it and what waits while it runs.
    QPushButton* refreshButton = nullptr;
    QProgressBar* progress = nullptr;
    QWidget* busyArea = nullptr;
    QLabel* clock = nullptr;
    // The report's header text panel.
    QCheckBox* headerCheck = nullptr;
    QWidget* headerPanel = nullptr;
    QLineEdit* headerText = nullptr;
    QPushButton *headerSave = nullptr, *headerCancel = nullptr;
    // Filled from the stored values when the window is shown.
    QComboBox* carrierBox = nullptr;
    QComboBox* paymentModeBox = nullptr;
    // The query pages' shared controls.
    QPushButton *thisYear = nullptr, *thisMonth = nullptr, *today = nullptr;
    QLineEdit *fromDate = nullptr, *toDate = nullptr;
    QPushButton* dateQuery = nullptr;
    QLineEdit* searchBox = nullptr;
    QPushButton* searchButton = nullptr;
    QAbstractButton* logisticsNumberRadio = nullptr; // checked: the search box searches waybill numbers
    QComboBox* listSearch = nullptr;             // the carrier or supplier search
};

// The object names of the controls that differ between the two windows;
// the others have the same names in both forms.
struct OrderControlNames {
    const char* party;       // "customer" / "supplier": <party>Chooser, <party>CodeBox
    const char* payment;     // "receipt" / "payment": <payment>Grid, <payment>Add, …, <payment>MoneyBox
    const char* refresh;     // the totals refresh button
    const char* listSearch;  // the carrier or supplier search
};

// What differs between the sales and the purchase window besides their
// controls: names, texts and the routines behind "刷新…".
struct OrderEntryKind {
    masterdata::OrderKind orderKind;
    ChooserKind partyChooser;
    masterdata::PickerKind partyPicker;
    QString partyNameColumn;   // cusName / supName
    // The refusals of "删除" of an order that still has lines, or payments.
    QString linesRefusal, paymentsRefusal;
    QString refreshCaption;    // 刷新收款 / 刷新付款
    QString headerKey;         // the report's header text in section TaiTou
    QString reportMissing;     // "打印" without an order
    QString reportTitle;       // the preview's title
    QString listSearchPrompt;  // 物流检索 / 供方检索
};

// An order window: the order list with its query pages, the order panel,
// the goods lines and the payments, edited one level at a time. The sales
// and the purchase window are this with their own form, list and rules.
class OrderEntryWindow : public QDialog {
    Q_OBJECT

public:
    ~OrderEntryWindow() override;

    const EditLevels& levels() const { return levels_; }
    bool refreshRunning() const;

    // The button handlers; the buttons call them, tests may too.
    void OrderAddClick();
    void OrderModifyClick();
    void OrderSaveClick();
    void OrderCancelClick();
    void OrderDeleteClick();
    void ExportClick();
    void LineAddClick();
    void LineModifyClick();
    void LineSaveClick();
    void LineCancelClick();
    void LineDeleteClick();
    void ReceiptAddClick();
    void ReceiptModifyClick();
    void ReceiptSaveClick();
    void ReceiptCancelClick();
    void ReceiptDeleteClick();
    void RefreshReceiptsClick();
    void HeaderSaveClick();
    void HeaderCancelClick();

    // The list's last selection.
    const OrderSelection& selection() const { return selection_; }
    // Lists the orders of a selection.
    void selectList(const OrderSelection& selection);

    // Closing while a level is edited asks as its "放弃" does first.
    void reject() override;

protected:
    OrderEntryWindow(QWidget* parent, OrderStore& store, OrderEntryKind kind);

    // What a window adds to the editing levels: more browse buttons of the
    // line bar, the area stilled with the query pages and the list controls
    // stilled without a colour.
    struct LevelExtras {
        QList<QWidget*> lineButtons;
        QWidget* printingArea = nullptr;
        QList<QWidget*> otherListControls;
    };
    // Called once the form is built: finds the shared controls by their
    // names, connects them, sets the editing levels up and lists the orders.
    void setUp(const OrderControlNames& names, BoundBoxes* orderBoxes, BoundBoxes* lineBoxes,
               BoundBoxes* paymentBoxes, const LevelExtras& extras);
    // The bound boxes both order panels have, found by their names: the
    // order's (<prefix>Date in `dateBox`, GoodsSentTo, Status, …, Remarks)
    // and the payment's (<prefix>Date, Money, ModeOfPayment, Remarks in
    // <boxPrefix>DateBox, … and paymentModeBox).
    BoundBoxes* bindOrderBoxes(const char* columnPrefix, QWidget* dateBox);
    BoundBoxes* bindPaymentBoxes(const char* columnPrefix, const char* boxPrefix);
    // The status page's radio buttons in one group, each listing its selection.
    void setUpSelections(const QList<std::pair<QAbstractButton*, OrderSelection>>& choices);

    // The kind's list under a selection.
    virtual db::ListStatement listStatement(const OrderSelection& selection) const = 0;
    // The order list's row of an ID (empty when gone).
    virtual db::ResultSet orderListRow(qint64 id) const = 0;
    virtual db::ResultSet lineView(const QString& orderCode) const = 0;
    // The order and line rows before posting: the plain boxes go in.
    virtual void prepareOrder(db::RowEditor& row) = 0;
    virtual void prepareLine(db::RowEditor& row, bool inserting) = 0;
    // The totals behind "刷新…", run on a second connection.
    virtual void refreshTotals(db::Connection& connection, const std::function<bool(int)>& progress) = 0;
    virtual void applyRights() = 0;
    // The drop-downs filled from stored values when the window is shown:
    // the carriers and the ways of payment; a window adds its own.
    virtual void fillDropDowns();
    // An order or line was shown (`row` empty: the panel was emptied).
    virtual void orderShown(const db::ResultSet& row) { Q_UNUSED(row); }
    virtual void lineShown(const db::ResultSet& row) { Q_UNUSED(row); }
    // Plain boxes of the line panel beyond product and quantity.
    virtual bool lineExtrasChanged() const { return false; }
    virtual void clearLineExtras() {}
    // The customer or supplier was chosen in the chooser or (`picked`) the picker.
    virtual void partyChosen(bool picked) { Q_UNUSED(picked); }

    // Fills a drop-down with values, keeping its text.
    static void refill(QComboBox* box, const QStringList& values);
    // Shows a right's widgets only when the user holds it.
    static void showForRight(const char* right, std::initializer_list<QWidget*> widgets);

    void reloadOrders(std::optional<qint64> id = {});
    void showCurrentOrder();
    void showCurrentLine();
    std::optional<qint64> currentOrderId() const;
    QString currentOrderCode() const;
    std::optional<qint64> currentLineId() const;
    void showFileCost(const QVariant& cost);
    void setTotalsStale(bool stale);
    // The report's totals from the line grid's amount footer, a cost footer
    // text and the payments shown.
    ReportTotals reportTotals(const QString& costFooterText) const;
    // "打印": refused without an order code; otherwise the preview of a
    // report painted by `paint`; a print run from it calls `printed`.
    void printReport(const std::function<void(QPagedPaintDevice&)>& paint, const std::function<void()>& printed);
    QString headerTextSetting() const;

    void info(const QString& text) const;
    bool confirm(const QString& text) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    const OrderEntryControls& controls() const { return c_; }
    EditLevels& editLevels() { return levels_; }
    // Sets the selection without reading the list.
    void setSelection(const OrderSelection& selection) { selection_ = selection; }
    const db::ResultSet& orderRow() const { return orderRow_; }
    const db::ResultSet& lineRow() const { return lineRow_; }
    BoundBoxes* orderBoxes() const { return orderBoxes_; }
    BoundBoxes* lineBoxes() const { return lineBoxes_; }

private:
    OrderEntryControls findControls(const OrderControlNames& names) const;
    void setUpLevels(const OrderControlNames& names, const LevelExtras& extras);
    void connectControls();
    void connectChoosers();
    void connectQueries();
    void showServerTime();
    void showCurrentPayment();
    void reloadLines(std::optional<qint64> id = {});
    void reloadPayments(std::optional<qint64> id = {});
    void clearDetails();
    std::optional<qint64> currentPaymentId() const;
    void searchClick();
    void headerToggled(bool checked);
    void productPicker();
    void partyPicker();

    bool orderPlainChanged() const;
    bool linePlainChanged() const;
    void leaveOrderLevel();
    void leaveLevel();
    bool askDiscard(bool changed);

    bool deleteCurrentRow(const widgets::DataGrid& grid, const QString& table, std::optional<qint64>& next,
                          const std::function<bool()>& allowed = {});
    struct DetailSave {
        Level level;
        BoundBoxes* boxes;
        bool plainChanged;
        QString table;
        std::optional<qint64> id;
        std::function<bool()> requiredFilled;
        std::function<void(db::RowEditor&, bool inserting)> prepare;
        std::function<void()> showAgain;
    };
    std::optional<qint64> saveDetail(const DetailSave& save);

    OrderStore& store_;
    OrderEntryKind kind_;
    OrderEntryControls c_;
    EditLevels levels_;
    BoundBoxes* orderBoxes_ = nullptr;
    BoundBoxes* lineBoxes_ = nullptr;
    BoundBoxes* paymentBoxes_ = nullptr;
    QTimer* orderTimer_ = nullptr;
    QTimer* lineTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    db::BackgroundRead* refresh_ = nullptr;
    OrderSelection selection_;
    db::ResultSet orderRow_;
    db::ResultSet lineRow_;
};

namespace gridcolumns = widgets::columns;

// A stored value of a one-row result (null when empty or without the column).
QVariant rowValue(const db::ResultSet& rs, const QString& column);
// A quantity as the quantity box shows it: no trailing zeros ("12.5", "1").
QString quantityText(const QVariant& stored);
// The date part of a date box ("2026-12-16 10:00" gives "2026-12-16").
QString datePart(const QString& text);

} // namespace kx::orders
