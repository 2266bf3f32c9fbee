#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TEditPasswordForm1;
}

// "修改密码": the logged-in user changes his own login password. The check
// and the update are ChangeLoginPassword (PasswordChange.h).
class TEditPasswordForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TEditPasswordForm1(QWidget* parent = nullptr);
    ~TEditPasswordForm1() override;

public slots:
    // "确定": tells why nothing changed, or stores the new password, says so
    // and closes. A database error is raised to the application's handler.
    void RzBitBtn1Click();
    void RzBitBtn2Click(); // "取消"

protected:
    void showEvent(QShowEvent* event) override;
    // The dialog's hint warns of Caps Lock, so it shows only while it is on.
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Ui::TEditPasswordForm1> ui;
};
