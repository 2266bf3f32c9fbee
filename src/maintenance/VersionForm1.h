#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TVersionForm1;
}

namespace kx::maintenance {

// "升级服务": the running program's version (Label3) beside the newest one
// stored in the database (Label4); removes stored copies older than this
// program and starts the upgrade program. Opened modally by the main window,
// which ends the program once endsProgram() is true.
class TVersionForm1 : public QDialog {
    Q_OBJECT

public:
    // Only "admin" may start the upgrade. Reads the newest stored version;
    // a failed read leaves its label empty.
    explicit TVersionForm1(QWidget* parent = nullptr);
    ~TVersionForm1() override;

    // True after "恢复或升级": the program must end so that the upgrade
    // program can replace it.
    bool endsProgram() const { return endsProgram_; }

public slots:
    void RzButton1Click(); // "删除旧版程序"
    void RzButton2Click(); // "恢复或升级"
    void RzButton3Click(); // "关闭"

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TVersionForm1> ui;
    bool endsProgram_ = false;
};

} // namespace kx::maintenance
