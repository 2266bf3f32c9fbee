#pragma once

#include "security/IdleTime.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class TForm1;
}

namespace kx::security {
class ScreenLock;
}

// The main window "凯迅订单管理系统": the menu that opens every other window,
// the user and the server clock in the status bar, the automatic screen
// lock, and the end-of-session record when it closes.
//
// Every menu entry is a QAction named after its item (N2, N3, ...). The
// group menus are QMenus named N1, N10, N20, N31, N32, N34; their
// menuAction() carries the same name, and rights and the lock switch that
// action, which is the entry in the menu bar.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Starts another program without waiting; true when it started.
    using ProgramStarter = std::function<bool(const QString& program)>;
    // Tests replace how programs are started ("重新登陆", "计算器") and
    // where the countdown reads the idle time.
    void setProgramStarter(ProgramStarter starter) { startProgram_ = std::move(starter); }
    void setIdleSource(kx::security::IdleSource source);

    // The calculator "计算器" starts: the first of the desktop calculators
    // found in PATH; empty when there is none.
    static QString findCalculator();

    // Asked when "访问配置" closes without a working connection.
    static const QString NoConnectionQuestion;

public slots:
    void FormShow();
    void Timer1Timer(); // server clock
    void Timer2Timer(); // auto-lock countdown

    void N3Click();  // "重新登陆"
    void N4Click();  // "访问配置"
    void N9Click();  // "退出系统" in "文件"
    void N14Click(); // "计算器"
    void N36Click(); // "锁定设置"
    void N39Click(); // "关于"
    void N40Click(); // "界面锁定"
    void N41Click(); // "界面解锁"
    void N43Click(); // "退出系统" in "帮助": asks first

    // Items whose windows come later; each opens nothing yet.
    void N2Click();  // "修改密码": password change
    void N42Click(); // "数据备份": backup
    void N44Click(); // "数据恢复": restore
    void N7Click();  // "获取淘宝数据": Taobao data console
    void N11Click(); // "员工档案": staff file
    void N13Click(); // "客户档案": customer file
    void N16Click(); // "产品档案": product file
    void N17Click(); // "供方档案": supplier file
    void N65Click(); // "销售录入": sales orders
    void N22Click(); // "采购录入": purchase orders
    void N18Click(); // "浏览员工": staff browse
    void N19Click(); // "浏览产品": product browse
    void N21Click(); // "浏览供方": supplier browse
    void N24Click(); // "刷新数据": data refresh
    void N33Click(); // "权限管理": users and permissions
    void N48Click(); // "访问历史": visit history
    void N60Click(); // "初始化…": initialisation
    void N6Click();  // "背景音乐": background music (not modal)
    void N35Click(); // "升级服务": upgrade service

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void connectMenu();

    std::unique_ptr<Ui::TForm1> ui;
    QLabel* Panel0;
    QLabel* Panel1;
    QLabel* Panel2;
    QTimer* Timer1;
    QTimer* Timer2;
    std::unique_ptr<kx::security::ScreenLock> lock_;
    ProgramStarter startProgram_;
};
