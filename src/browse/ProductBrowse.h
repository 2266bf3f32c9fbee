#pragma once

#include "browse/BrowseViews.h"
#include "browse/ProfitOverview.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class QLineEdit;
class QShowEvent;
class QTimer;

namespace Ui {
class TProductBrowse;
}

namespace kx::browse {

// "浏览产品": the products with their purchase, sales, stock and profit
// figures; the current product's purchase and sales lines; and the profit
// overview of the sales a period button chooses. Products are shared by
// every user: no visibility condition applies.
class TProductBrowse : public QDialog {
    Q_OBJECT

public:
    explicit TProductBrowse(QWidget* parent = nullptr);
    ~TProductBrowse() override;

    void RefreshClick();
    void ExportClick();
    // The boxes' texts as shown.
    ProfitOverview overview() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUpGrids();
    void loadProducts(std::optional<qint64> keepKey = {});
    void showCurrentProduct();
    void purchasePeriod(Period period);
    void salesPeriod(Period period);
    void rangeChosen();
    SalesRange range() const;
    // Reads the sum statement and fills the boxes; a failing read shows zeros.
    void showOverview(const db::BoundSql& sums);
    // Each box of the overview and the text it shows.
    std::vector<std::pair<QLineEdit*, QString ProfitOverview::*>> overviewBoxes() const;
    QString currentProduct() const;

    std::unique_ptr<Ui::TProductBrowse> ui;
    QTimer* productTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
};

} // namespace kx::browse
