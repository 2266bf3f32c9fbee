#pragma once

#include <QDialog>

#include <memory>

class QTimer;

namespace Ui {
class TVisitHistoryForm1;
}

// "访问历史": the accounts with visit history that the user may see, and the
// history of the chosen one; users with right E2A (and admin) may delete it.
// The statements are in VisitHistory.h.
class TVisitHistoryForm1 : public QDialog {
    Q_OBJECT

public:
    // Lists the accounts and goes to the first; a database error is raised
    // to the caller.
    explicit TVisitHistoryForm1(QWidget* parent = nullptr);
    ~TVisitHistoryForm1() override;

public slots:
    void RzButton1Click(); // "复位": all visible history
    void RzButton2Click(); // "删除当前": the chosen account's history, after asking
    void RzButton3Click(); // "删除所有": every account's history, after asking
    void RzButton4Click(); // "退出"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openAccounts();
    // The account grid moved: the history follows once it rests.
    void accountRowChanged();
    void Timer1Timer();
    void showServerTime();

    std::unique_ptr<Ui::TVisitHistoryForm1> ui;
    QTimer* Timer1 = nullptr;
    QTimer* clockTimer_ = nullptr;
};
