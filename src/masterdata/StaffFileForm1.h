#pragma once

#include "masterdata/RecordWindow.h"

#include <memory>

namespace Ui {
class TStaffFileForm1;
}

// The staff file "员工档案": the record window over StaffFile, with the
// leader picker, the department filter and the reserved record
// "00000000" that it never lists, modifies or deletes.
class TStaffFileForm1 : public kx::masterdata::TRecordWindow {
    Q_OBJECT

public:
    explicit TStaffFileForm1(QWidget* parent = nullptr);
    ~TStaffFileForm1() override;

    // The staff file's configuration of the record window.
    static kx::masterdata::RecordWindowConfig staffConfig();

protected:
    // The login account with the staff code takes the new names.
    void afterPost(const kx::db::RowEditor& row) override;

private:
    std::unique_ptr<Ui::TStaffFileForm1> ui;
};
