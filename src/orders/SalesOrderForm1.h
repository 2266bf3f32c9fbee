#pragma once

#include "db/ResultSet.h"
#include "orders/EditLevels.h"
#include "orders/OrderEntryWindow.h"
#include "orders/OrderReport.h"
#include "orders/WaybillTemplate.h"
#include "orders/SalesOrderConditions.h"
#include "orders/SalesOrderStore.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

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
class TSalesOrderForm1 : public OrderEntryWindow {
    Q_OBJECT

public:
    explicit TSalesOrderForm1(QWidget* parent = nullptr);
    ~TSalesOrderForm1() override;

    // The button handlers beyond the shared ones; the buttons call them,
    // tests may too.
    void GenerateClick();
    void IncludeClick();  // 纳入
    void ExcludeClick();  // 剔除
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

    // The inclusion filter of the radio buttons.
    Inclusion inclusion() const;

protected:
    void showEvent(QShowEvent* event) override;

    db::ListStatement listStatement(const OrderSelection& selection) const override;
    db::ResultSet orderListRow(qint64 id) const override;
    db::ResultSet lineView(const QString& orderCode) const override;
    void prepareOrder(db::RowEditor& row) override;
    void prepareLine(db::RowEditor& row, bool inserting) override;
    void refreshTotals(db::Connection& connection, const std::function<bool(int)>& progress) override;
    void applyRights() override;
    void fillDropDowns() override;
    void orderShown(const db::ResultSet& row) override;
    void lineShown(const db::ResultSet& row) override;
    bool lineExtrasChanged() const override;
    void clearLineExtras() override;
    void partyChosen(bool picked) override;

private:
    void setUpGrids();
    void setUpBoxes();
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
    // The order report's values, from the boxes and grids shown.
    OrderReportData reportData() const;

    void supplierTyped(const QString& text);
    void supplierPicker();

    std::unique_ptr<Ui::TSalesOrderForm1> ui;
    SalesOrderStore store_;
    BoundBoxes* orderBoxes_ = nullptr;
    BoundBoxes* lineBoxes_ = nullptr;
    BoundBoxes* receiptBoxes_ = nullptr;
};

} // namespace kx::orders
