#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TEduceForm1;
}

namespace kx::security {

// The answer of the export password dialog: "确定" with the account's
// export password, "取消", or anything else (a wrong password, Esc).
enum class ExportGrant { Refused, Granted, Cancelled };

} // namespace kx::security

// The export password dialog "数据导出". It checks the typed text against
// `exportPassword` (the logged-in account's) and answers through grant().
class TEduceForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TEduceForm1(const QString& exportPassword, QWidget* parent = nullptr);
    ~TEduceForm1() override;

    kx::security::ExportGrant grant() const { return grant_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Esc is "取消".
    void reject() override;

private:
    void RzBitBtn1Click(); // 确定
    void RzBitBtn2Click(); // 取消

    std::unique_ptr<Ui::TEduceForm1> ui;
    QString exportPassword_;
    kx::security::ExportGrant grant_ = kx::security::ExportGrant::Refused;
};

namespace kx::security {

// The protocol every "导出" button follows: the dialog asks for the
// logged-in user's export password, a refusal is reported
// ("密码不正确,禁止导出!"), a cancel is not. True when the caller may export.
bool AskExportPassword();

} // namespace kx::security
