#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

#include <memory>

namespace Ui {
class TBackupForm1;
class TRestoreForm1;
} // namespace Ui

namespace kx::maintenance {

// How a backup or restore options dialog ended.
enum class OptionsOutcome { Closed = 0, Confirmed = 1, Cancelled = 2 };

// What the backup and restore option dialogs share: the check box that
// shows the backup password box, "确定" taking that password into the
// session, "取消", and how the dialog ended.
class BackupOptionsDialog : public QDialog {
    Q_OBJECT

public:
    OptionsOutcome outcome() const { return outcome_; }

public slots:
    void RzCheckBox1Click(); // shows or hides the password box
    void RzButton1Click();   // "确定"
    void RzButton2Click();   // "取消"

protected:
    explicit BackupOptionsDialog(QWidget* parent);
    // Called by the constructor of a dialog once its controls exist.
    void connectControls();
    // The dialog's own check before it closes confirmed; false keeps it open.
    virtual bool confirmable() { return true; }

private:
    QCheckBox* passwordCheck() const;
    QLineEdit* passwordBox() const;

    OptionsOutcome outcome_ = OptionsOutcome::Closed;
};

// "数据备份": whether the backup is encrypted and with which password. "确定"
// stores the password (empty when not encrypting) as the session's backup
// password.
class TBackupForm1 : public BackupOptionsDialog {
    Q_OBJECT

public:
    explicit TBackupForm1(QWidget* parent = nullptr);
    ~TBackupForm1() override;

private:
    std::unique_ptr<Ui::TBackupForm1> ui;
};

// "数据恢复": the backup password of an encrypted file, and the admin
// account's login password, without which nothing is restored.
class TRestoreForm1 : public BackupOptionsDialog {
    Q_OBJECT

public:
    explicit TRestoreForm1(QWidget* parent = nullptr);
    ~TRestoreForm1() override;

protected:
    bool confirmable() override; // the login password

private:
    std::unique_ptr<Ui::TRestoreForm1> ui;
};

} // namespace kx::maintenance
