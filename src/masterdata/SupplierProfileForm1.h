/*
 * Declares the supplier picker, a TProfileForm that owns its generated widgets through a pointer
 * to a forward-declared class.
 */
#pragma once

#include "masterdata/ProfileForm.h"

#include <memory>

namespace Ui {
class TSupplierProfileForm1;
}

// The supplier picker "供方简档": every supplier.
class TSupplierProfileForm1 : public kx::masterdata::TProfileForm {
    Q_OBJECT

public:
    explicit TSupplierProfileForm1(QWidget* parent = nullptr);
    ~TSupplierProfileForm1() override;

private:
    std::unique_ptr<Ui::TSupplierProfileForm1> ui;
};
