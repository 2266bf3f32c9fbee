#pragma once

#include "browse/BrowseViews.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QTimer;

namespace Ui {
class TStaffBrowse;
}

namespace kx::browse {

// "浏览员工": the staff tree with each member's receivables, the customers
// under the chosen member, their sales orders and each order's goods and
// payments; each list drives the next through a 50 ms timer. Customers can
// be moved to another staff member here.
class TStaffBrowse : public QDialog {
    Q_OBJECT

public:
    explicit TStaffBrowse(QWidget* parent = nullptr);
    ~TStaffBrowse() override;

    void ExportClick();
    void TransferClick();
    void RefreshClick();
    // The period buttons of the order pane and of the payments page.
    void orderPeriod(Period period);
    void paymentPeriod(Period period);
    // The goods page's searches.
    void searchProductName(const QString& text);
    void searchProductCode();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrids();
    void connectControls();
    void couple(QCheckBox* restricted, QCheckBox* directOnly);
    // The pair's staff condition for the member chosen in the tree.
    db::SqlCondition scopeOf(QCheckBox* restricted, QCheckBox* directOnly) const;
    QString currentStaff() const;
    QString currentCustomerCode() const;
    QString currentOrderCode() const;

    void reloadTree(const std::optional<QString>& staff = {});
    void reloadCustomers();
    void reloadOrders();
    void reloadDetails();
    void setTransferring(bool transferring);

    std::unique_ptr<Ui::TStaffBrowse> ui;
    QTimer* treeTimer_ = nullptr;
    QTimer* customerTimer_ = nullptr;
    QTimer* orderTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    db::ListStatement customerList_; // the customer list as last read
};

} // namespace kx::browse
