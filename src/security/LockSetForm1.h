#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TLockSetForm1;
}

// "锁定设置": the logged-in user's auto-lock seconds (Land.lanTimeLock).
class TLockSetForm1 : public QDialog {
    Q_OBJECT

public:
    // Shows the stored value of the logged-in user's row; a database error
    // is raised to the caller.
    explicit TLockSetForm1(QWidget* parent = nullptr);
    ~TLockSetForm1() override;

public slots:
    // "保存设置": stores a value of 10 or more and makes it the session's
    // auto-lock seconds; smaller values are refused. A box that holds no
    // number raises an error (the application's handler shows it) and
    // stores nothing.
    void RzButton1Click();
    void RzButton2Click(); // "退出"

private:
    std::unique_ptr<Ui::TLockSetForm1> ui;
};
