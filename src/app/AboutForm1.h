#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutForm1;
}

// "关于": the program's picture and version; a click on the picture closes it.
class TAboutForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm1(QWidget* parent = nullptr);
    ~TAboutForm1() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutForm1> ui;
};
