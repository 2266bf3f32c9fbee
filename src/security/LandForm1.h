#pragma once

#include "security/LoginLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

class QKeyEvent;
class QTimer;

namespace Ui {
class TLandForm1;
}

// The login window "用户登陆". Its outcome is the program's connection:
// open after a successful login, closed otherwise (start-up then ends).
class TLandForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TLandForm1(QWidget* parent = nullptr);
    ~TLandForm1() override;

    // True once a login went through completely.
    bool loggedIn() const { return loggedIn_; }

    // Tests: where the Caps Lock state comes from (the keyboard by default).
    using CapsLockProbe = std::function<bool()>;
    static CapsLockProbe setCapsLockProbe(CapsLockProbe probe);

public slots:
    // Escape and the window manager's close (Alt+F4) must not end the
    // window: only "登陆" and "退出" decide how the session starts.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void RzBitBtn3Click(); // 登陆
    void RzBitBtn4Click(); // 退出
    void Edit1DblClick();
    // Keys the window sees before its controls; true when the key was taken.
    bool FormKeyDown(const QKeyEvent& key);
    void Timer1Timer();

    std::unique_ptr<Ui::TLandForm1> ui;
    QTimer* Timer1;
    kx::security::LoginLogic logic_;
    bool loggedIn_ = false;
};

namespace kx::security {

// Creates the login window, shows it modally and frees it. Any way out of
// the window other than a complete login leaves the connection closed.
void ShowLoginDialog();

} // namespace kx::security
