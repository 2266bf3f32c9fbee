#pragma once

#include "maintenance/InitializeLogic.h"
#include "maintenance/TimedBackupSchedule.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;

namespace Ui {
class TInitializeform1;
}

namespace kx::maintenance {

// "初始化": empties the database, or the chosen parts of it, once the admin
// has confirmed with his login password, then recreates the admin account
// and ends the program. Beside it the embedded file's compaction and key
// change ("修改数据库密码", embedded kind only) or the timed backup's
// schedule ("定时备份", server kind only).
class TInitializeform1 : public QDialog {
    Q_OBJECT

public:
    explicit TInitializeform1(QWidget* parent = nullptr);
    ~TInitializeform1() override;

    // The check box of a part.
    QCheckBox* partBox(InitPart part) const;
    // The parts "初始化…" empties: all of them, or the ticked ones.
    QList<InitPart> chosenParts() const;
    // What the timed-backup panel shows now.
    BackupSelection backupSelection() const;

public slots:
    void RzButton1Click(); // "初始化…"
    void RzButton3Click(); // "压缩数据库"
    void RzButton4Click(); // "修改数据库密码"
    void saveBackupClick(); // "保存设置"

private:
    void applyRights();
    void chooseAll(bool all);
    void tickAllParts(bool on);
    void showBackupSelection(const BackupSelection& selection);
    void showBackupControls();
    QString databaseFile() const;
    void reopenDatabase();

    std::unique_ptr<Ui::TInitializeform1> ui;
    QList<std::pair<InitPart, QCheckBox*>> partBoxes_;
};

} // namespace kx::maintenance
