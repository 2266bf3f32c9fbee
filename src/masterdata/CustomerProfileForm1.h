#pragma once

#include "masterdata/ProfileForm.h"

#include <memory>

namespace Ui {
class TCustomerProfileForm1;
}

// The customer picker "客户简档": the visible customers, newest first, and the quick add of a customer.
class TCustomerProfileForm1 : public kx::masterdata::TProfileForm {
    Q_OBJECT

public:
    explicit TCustomerProfileForm1(QWidget* parent = nullptr);
    ~TCustomerProfileForm1() override;

    void QuickAddClick(); // "添加" in "添加客户"

private:
    void showLatest();

    std::unique_ptr<Ui::TCustomerProfileForm1> ui;
};
