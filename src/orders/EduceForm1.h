#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TEduceForm1;
}

// The export password dialog "数据导出". It leaves its answer in the
// session's export grant: 1 granted, 2 cancelled, 0 refused or closed
// otherwise.
class TEduceForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TEduceForm1(QWidget* parent = nullptr);
    ~TEduceForm1() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RzBitBtn1Click(); // 确定
    void RzBitBtn2Click(); // 取消

    std::unique_ptr<Ui::TEduceForm1> ui;
};

namespace kx::orders {

// The protocol every "导出" button follows: the grant is reset, the dialog
// asks for the logged-in user's export password, a refusal is reported
// ("密码不正确,禁止导出!"), a cancel is not, and the grant is reset again.
// True when the caller may export.
bool AskExportPassword();

} // namespace kx::orders
