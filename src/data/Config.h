#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;

namespace Ui {
class TConfig;
}

namespace kx::db {
struct ConfigFields;
}

// The access settings dialog "访问配置": shows the database settings of the
// settings file, tests them by opening them as the program's connection and
// saves them. Used as `TConfig dlg; dlg.exec();`.
class TConfig : public QDialog {
    Q_OBJECT

public:
    explicit TConfig(QWidget* parent = nullptr);
    ~TConfig() override;

    // Fills the boxes from the settings file; runs on every show.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RzButton1Click();      // 测试
    void RzButton2Click();      // 保存
    void RzBitBtn1Click();      // 确定
    void RzBitBtn2Click();      // 关闭
    void RzRadioButton1Click(); // SQL
    void RzRadioButton2Click(); // ACCESS
    // True when the key was taken.
    bool edtDbNameKeyPress(const QKeyEvent& key);

    // Password label, enabled boxes and the file-name hint follow the kind.
    void applyKindRule();
    kx::db::ConfigFields fields() const;

    std::unique_ptr<Ui::TConfig> ui;
};
