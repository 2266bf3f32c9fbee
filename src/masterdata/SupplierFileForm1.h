#pragma once

#include "masterdata/RecordWindow.h"

#include <memory>

namespace Ui {
class TSupplierFileForm1;
}

// The supplier file "供方档案": the record window over SupplierFile, with
// the property filter whose empty entry lists every supplier, and the
// duplicate warning on the other name (supCompany). Every user with the
// window sees every supplier.
class TSupplierFileForm1 : public kx::masterdata::TRecordWindow {
    Q_OBJECT

public:
    explicit TSupplierFileForm1(QWidget* parent = nullptr);
    ~TSupplierFileForm1() override;

    static kx::masterdata::RecordWindowConfig supplierConfig();

private:
    std::unique_ptr<Ui::TSupplierFileForm1> ui;
};
