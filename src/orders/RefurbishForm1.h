#pragma once

#include "orders/DataRefresh.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TRefurbishForm1;
}

namespace kx::db {
class BackgroundRead;
}

namespace kx::orders {

// "刷新数据": the user ticks which kinds of editing happened since the last
// refresh and runs the data refresh once per opening. The work runs on a
// second connection, so the window keeps painting and the bar follows it.
class TRefurbishForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TRefurbishForm1(QWidget* parent = nullptr);
    ~TRefurbishForm1() override;

    // Whether a refresh is running (tests wait for the end).
    bool running() const { return running_; }

public slots:
    void reject() override;

private:
    void Button1Click(); // "确定"
    void CheckBox1Click();
    void CheckBox4Click();
    void showMark(RefreshPart part);
    void finished(const DataRefreshResult& result);
    void failed(const QString& message);

    std::unique_ptr<Ui::TRefurbishForm1> ui;
    db::BackgroundRead* worker_ = nullptr;
    bool running_ = false;
};

} // namespace kx::orders
