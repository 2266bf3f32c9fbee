#pragma once

#include "orders/OrderEntryWindow.h"
#include "orders/PurchaseOrderStore.h"
#include "orders/PurchaseReport.h"

#include <memory>

namespace Ui {
class TPurchaseOrderForm1;
}

namespace kx::orders {

// "采购录入": the purchase order list with its query pages on the left and
// the order panel under it, the order's goods lines and payments to the
// supplier on the right, edited one level at a time like the sales orders.
// Every user who may open it sees every purchase order. "刷新付款"
// recomputes the payables; "打印" prints the purchase order.
class TPurchaseOrderForm1 : public OrderEntryWindow {
    Q_OBJECT

public:
    explicit TPurchaseOrderForm1(QWidget* parent = nullptr);
    ~TPurchaseOrderForm1() override;

    void PrintClick();
    // The purchase order report's values, from the boxes and grids shown.
    PurchaseReportData reportData() const;

protected:
    db::ListStatement listStatement(const OrderSelection& selection) const override;
    db::ResultSet orderListRow(qint64 id) const override;
    db::ResultSet lineView(const QString& orderCode) const override;
    void prepareOrder(db::RowEditor& row) override;
    void prepareLine(db::RowEditor& row, bool inserting) override;
    void refreshTotals(db::Connection& connection, const std::function<bool(int)>& progress) override;
    void applyRights() override;
    void fillDropDowns() override;

private:
    void setUpGrids();
    void setUpBoxes();
    void setUpQueries();

    std::unique_ptr<Ui::TPurchaseOrderForm1> ui;
    PurchaseOrderStore store_;
    BoundBoxes* orderBoxes_ = nullptr;
    BoundBoxes* lineBoxes_ = nullptr;
    BoundBoxes* paymentBoxes_ = nullptr;
};

} // namespace kx::orders
