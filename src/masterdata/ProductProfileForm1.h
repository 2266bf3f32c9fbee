#pragma once

#include "data/Session.h"
#include "masterdata/ProfileForm.h"

#include <memory>

namespace Ui {
class TProductProfileForm1;
}

// The product picker "产品简档": every product, with its price column shown by the order kind's right.
class TProductProfileForm1 : public kx::masterdata::TProfileForm {
    Q_OBJECT

public:
    explicit TProductProfileForm1(QWidget* parent = nullptr,
                                  kx::masterdata::OrderKind orderKind = kx::masterdata::OrderKind::None);
    ~TProductProfileForm1() override;

    // Whether the price column "单价" is shown: always to "admin"; in a
    // sales order only with C1I, in a purchase order only with C2I;
    // elsewhere always.
    static bool priceShown(const kx::LoginIdentity& user, kx::masterdata::OrderKind orderKind);

private:
    std::unique_ptr<Ui::TProductProfileForm1> ui;
};
