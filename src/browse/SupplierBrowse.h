#pragma once

#include "browse/BrowseViews.h"

#include <QDialog>

#include <memory>

class QShowEvent;
class QTimer;

namespace Ui {
class TSupplierBrowse;
}

namespace kx::browse {

// "浏览供方": the suppliers with their payable totals, the current
// supplier's purchase orders, and the current order's goods and payments.
// Suppliers are shared by every user: no visibility condition applies.
class TSupplierBrowse : public QDialog {
    Q_OBJECT

public:
    explicit TSupplierBrowse(QWidget* parent = nullptr);
    ~TSupplierBrowse() override;

    void ExportClick();
    // "按产品名称检索": the goods whose product name begins with the text.
    void ProductNameChanged(const QString& text);
    // A double-click on the name box: empty it and list all goods.
    void ProductNameDblClick();
    // "按产品代码检索": the product picker, then the goods of its product.
    void ProductCodeClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrids();
    void showCurrentSupplier();
    void showCurrentPurchase();
    void purchasePeriod(Period period);
    void paymentPeriod(Period period);
    // The goods within the goods page's "受左列约束" and `search`.
    void showGoods(const db::SqlCondition& search);
    QString currentSupplier() const;

    std::unique_ptr<Ui::TSupplierBrowse> ui;
    QTimer* supplierTimer_ = nullptr;
    QTimer* purchaseTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
};

} // namespace kx::browse
