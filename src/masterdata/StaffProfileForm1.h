#pragma once

#include "masterdata/ProfileForm.h"

#include <memory>

namespace Ui {
class TStaffProfileForm1;
}

// The staff picker "员工简档": the staff the user may see, the reserved record included.
class TStaffProfileForm1 : public kx::masterdata::TProfileForm {
    Q_OBJECT

public:
    explicit TStaffProfileForm1(QWidget* parent = nullptr);
    ~TStaffProfileForm1() override;

private:
    std::unique_ptr<Ui::TStaffProfileForm1> ui;
};
