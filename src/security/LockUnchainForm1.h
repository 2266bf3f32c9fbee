#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TLockUnchainForm1;
}

namespace kx::security {
class ScreenLock;
}

// "界面解锁": asks for the logged-in user's login password and unlocks the
// main window. "取消" leaves it locked.
class TLockUnchainForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TLockUnchainForm1(kx::security::ScreenLock& lock, QWidget* parent = nullptr);
    ~TLockUnchainForm1() override;

public slots:
    void RzButton1Click(); // "解锁"
    void RzButton2Click(); // "取消"

private:
    std::unique_ptr<Ui::TLockUnchainForm1> ui;
    kx::security::ScreenLock& lock_;
};
