#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TBackupForm1;
class TRestoreForm1;
} // namespace Ui

namespace kx::maintenance {

// How a backup or restore options dialog ended.
enum class OptionsOutcome { Closed = 0, Confirmed = 1, Cancelled = 2 };

// "数据备份": whether the backup is encrypted and with which password. "确定"
// stores the password (empty when not encrypting) as the session's backup
// password.
class TBackupForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TBackupForm1(QWidget* parent = nullptr);
    ~TBackupForm1() override;

    OptionsOutcome outcome() const { return outcome_; }

public slots:
    void RzCheckBox1Click(); // "加密备份" shows the password box
    void RzButton1Click();   // "确定"
    void RzButton2Click();   // "取消"

private:
    std::unique_ptr<Ui::TBackupForm1> ui;
    OptionsOutcome outcome_ = OptionsOutcome::Closed;
};

// "数据恢复": the backup password of an encrypted file, and the admin
// account's login password, without which nothing is restored.
class TRestoreForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TRestoreForm1(QWidget* parent = nullptr);
    ~TRestoreForm1() override;

    OptionsOutcome outcome() const { return outcome_; }

public slots:
    void RzCheckBox1Click(); // "解密恢复" shows the password box
    void RzButton1Click();   // "确定": checks the login password
    void RzButton2Click();   // "取消"

private:
    std::unique_ptr<Ui::TRestoreForm1> ui;
    OptionsOutcome outcome_ = OptionsOutcome::Closed;
};

} // namespace kx::maintenance
