#pragma once

#include "masterdata/RecordWindow.h"

#include <memory>

namespace Ui {
class TProductFileForm1;
}

// The product file "产品档案": the record window over ProductFile, with the
// brand filter, the two money boxes and the cost price hidden behind
// "显/隐成本价". Every user with the window sees every product.
class TProductFileForm1 : public kx::masterdata::TRecordWindow {
    Q_OBJECT

public:
    explicit TProductFileForm1(QWidget* parent = nullptr);
    ~TProductFileForm1() override;

    static kx::masterdata::RecordWindowConfig productConfig();

private:
    std::unique_ptr<Ui::TProductFileForm1> ui;
};
