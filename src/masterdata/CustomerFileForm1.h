#pragma once

#include "masterdata/RecordWindow.h"

#include <memory>

namespace Ui {
class TCustomerFileForm1;
}

// The customer file "客户档案": the record window over CustomerFile, with
// the staff picker "客户隶属" and the province filter. Customers obey the
// user's visibility; the window writes the staff code only, never the
// hierarchy copies the data refresh keeps.
class TCustomerFileForm1 : public kx::masterdata::TRecordWindow {
    Q_OBJECT

public:
    explicit TCustomerFileForm1(QWidget* parent = nullptr);
    ~TCustomerFileForm1() override;

    static kx::masterdata::RecordWindowConfig customerConfig();

private:
    std::unique_ptr<Ui::TCustomerFileForm1> ui;
};
