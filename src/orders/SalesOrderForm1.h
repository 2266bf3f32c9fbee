#pragma once

#include "db/ResultSet.h"
#include "orders/EditLevels.h"
#include "orders/OrderReport.h"
#include "orders/WaybillTemplate.h"
#include "orders/SalesOrderConditions.h"
#include "orders/SalesOrderStore.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QTimer;

namespace Ui {
class TSalesOrderForm1;
}

namespace kx::db {
class BackgroundRead;
class RowEditor;
}

namespace kx::widgets {
class DataGrid;
}

namespace kx::orders {

class BoundBoxes;

// "销售录入": the order list on the left with the order panel under it, the
// order's goods lines and payments on the right. Orders, lines and payments
// are edited one level at a time; "刷新收款" recomputes every order's totals
// and cost shares; "生成" turns the order's lines into purchase orders.
class TSalesOrderForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TSalesOrderForm1(QWidget* parent = nullptr);
    ~TSalesOrderForm1() override;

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
    void GenerateClick();
    void ReceiptAddClick();
    void ReceiptModifyClick();
    void ReceiptSaveClick();
    void ReceiptCancelClick();
    void ReceiptDeleteClick();
    void RefreshReceiptsClick();
    void IncludeClick();  // 纳入
    void ExcludeClick();  // 剔除
    void HeaderSaveClick();
    void HeaderCancelClick();
    void PrintOrderClick();
    void DesignWaybillClick();
    void PreviewWaybillClick();
    void PrintWaybillClick();
    // Prints the waybills of the orders selected in the list in one job.
    void BatchPrintClick();
    void RecipientModifyClick();
    void RecipientSaveClick();
    void RecipientCancelClick();
    void SenderModifyClick();
    void SenderSaveClick();
    void SenderCancelClick();

    // The text a waybill variable prints (S01-S10, F01-F09, FA-FE); `known`
    // is false for other names.
    QString waybillVariable(const QString& name, bool& known) const;

    // The list's last selection and the inclusion filter of the radio buttons.
    const OrderSelection& selection() const { return selection_; }
    Inclusion inclusion() const;
    // Lists the orders of a selection under the inclusion filter.
    void selectList(const OrderSelection& selection);

    // Closing while a level is edited asks as its "放弃" does first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrids();
    void setUpQueries();
    void setUpWaybillPanels();
    void setUpWaybillPrinting();
    void showDesignHint();
    // The current carrier's template file.
    QString waybillPath() const;
    // The current carrier's template, read; none (after saying why) without
    // an order, without the file (`missingEnd` ends that message) or for a
    // file that cannot be read.
    std::optional<WaybillTemplate> currentWaybill(const QString& missingEnd);
    WaybillVariables panelVariables() const;
    // After a finished print run: each order's waybill counter, then the
    // list is read again on the same order.
    void countWaybillPrints(const QStringList& orderCodes);
    enum class Panel { Recipient, Sender };
    void setPanelEditing(Panel panel, bool editing);
    QList<std::pair<QString, QLineEdit*>> senderKeys() const;        // settings key -> box
    QList<std::pair<QString, QLineEdit*>> recipientColumns() const;  // list column -> box
    void readSender();
    // The recipient panel from a row of the order list statement (empty: emptied).
    void showRecipient(const db::ResultSet& row);
    void showCustomerAsRecipient(const QString& customerCode);
    void setInclusion(bool included);
    void showPrintingArea(bool shown);
    void headerToggled(bool checked);
    void searchClick();
    // The order report's values, from the boxes and grids shown.
    OrderReportData reportData() const;
    void setUpBoxes();
    void connectControls();
    void FormShow();
    void applyRights();
    void fillDropDowns();
    void showServerTime();

    // The order list, reloaded with its condition; the cursor goes to `id`.
    void reloadOrders(std::optional<qint64> id = {});
    // The 50 ms timers' work: the current order's boxes, lines and payments;
    // the current line's plain boxes.
    void showCurrentOrder();
    void showCurrentLine();
    void showCurrentReceipt();
    void reloadLines(std::optional<qint64> id = {});
    void reloadReceipts(std::optional<qint64> id = {});
    void clearDetails();

    std::optional<qint64> currentOrderId() const;
    std::optional<qint64> currentLineId() const;
    std::optional<qint64> currentReceiptId() const;
    QString currentOrderCode() const;
    // The key of the row a list shows after the current one is deleted.
    static std::optional<qint64> neighbourKey(const widgets::DataGrid& grid, const QString& keyColumn);

    // "删除" of the current row of a list: refused on an empty list, then
    // `allowed` (the reference checks) and the question; the row's
    // neighbour comes back in `next` for the cursor. True when deleted.
    bool deleteCurrentRow(const widgets::DataGrid& grid, const QString& table, std::optional<qint64>& next,
                          const std::function<bool()>& allowed = {});

    // Plain boxes that differ from the stored row (the pending-change test).
    bool orderPlainChanged() const;
    bool linePlainChanged() const;
    void leaveOrderLevel();
    void leaveLevel();

    // "保存" of a line and of a payment: nothing typed leaves quietly, a box
    // its column cannot hold is refused, the question (Cancel leaves), the
    // required boxes, then the row is posted. The posted row's key, or none
    // when nothing was written.
    struct DetailSave {
        Level level;
        BoundBoxes* boxes;
        bool plainChanged;
        QString table;
        std::optional<qint64> id; // the row being modified
        std::function<bool()> requiredFilled;
        std::function<void(db::RowEditor&, bool inserting)> prepare;
        std::function<void()> showAgain;
    };
    std::optional<qint64> saveDetail(const DetailSave& save);
    // "放弃" of every level asks only when something changed.
    bool askDiscard(bool changed);
    void setTotalsStale(bool stale);

    void customerTyped(const QString& text);
    void productTyped(const QString& text);
    void supplierTyped(const QString& text);
    void customerChosen(const QString& entry);
    void productChosen(const QString& entry);
    void supplierChosen(const QString& entry);
    void customerPicker();
    void productPicker();
    void supplierPicker();
    void showFileCost(const QVariant& cost);

    void info(const QString& text) const;
    bool confirm(const QString& text) const;

    std::unique_ptr<Ui::TSalesOrderForm1> ui;
    SalesOrderStore store_;
    EditLevels levels_;
    BoundBoxes* orderBoxes_ = nullptr;
    BoundBoxes* lineBoxes_ = nullptr;
    BoundBoxes* receiptBoxes_ = nullptr;
    QTimer* orderTimer_ = nullptr;
    QTimer* lineTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    db::BackgroundRead* refresh_ = nullptr;
    QButtonGroup* statusGroup_ = nullptr;
    OrderSelection selection_;
    db::ResultSet orderRow_;  // the order shown in the panel (one row or none)
    db::ResultSet lineRow_;   // the line shown in the line panel
};

} // namespace kx::orders
