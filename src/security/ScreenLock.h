#pragma once

#include "security/IdleTime.h"

#include <QPalette>
#include <QString>

#include <array>

class QAction;
class QLabel;
class QStatusBar;

namespace kx::security {

// The main-window menu items that locking and unlocking switch.
struct LockItems {
    QAction* file = nullptr; // "文件"
    // The group menus "档案管理", "业务受理", "数据统计", "用户管理", in the
    // order of their right codes B, C, D, E.
    std::array<QAction*, 4> groups{};
    QAction* upgrade = nullptr;      // "升级服务"
    QAction* about = nullptr;        // "关于"
    QAction* lockNow = nullptr;      // "界面锁定"
    QAction* calculator = nullptr;   // "计算器"
    QAction* music = nullptr;        // "背景音乐"
    QAction* lockSettings = nullptr; // "锁定设置"
    QAction* unlock = nullptr;       // "界面解锁"
};

// The screen lock of the main window: the countdown, locking and unlocking.
// A locked window keeps only "界面解锁" and the second "退出系统" usable;
// windows that are already open stay usable. The lock state itself is the
// session's lockState (1 unlocked, 0 locked).
class ScreenLock {
public:
    // `statusBar` turns red while locked; `panel` (status bar panel 0)
    // shows the countdown and the lock message.
    ScreenLock(const LockItems& items, QStatusBar* statusBar, QLabel* panel);

    // The idle clock the countdown reads; systemIdleMilliseconds unless set.
    void setIdleSource(IdleSource source) { idle_ = std::move(source); }

    // One countdown step (every second, nothing while locked). The window
    // locks only when the idle seconds equal the auto-lock seconds exactly:
    // a tick that misses that second leaves it unlocked until new input
    // starts the idle time again.
    void tick();
    // Locks with the message shown in the panel.
    void lock(const QString& message);
    // Unlocks after the password was checked: "admin" gets the group menus
    // back as they were when the lock began, any other user as his rights
    // string says.
    void unlock();
    bool isLocked() const;

    static QString timeoutMessage();
    static QString manualMessage();

private:
    LockItems items_;
    QStatusBar* statusBar_;
    QLabel* panel_;
    IdleSource idle_;
    std::array<bool, 4> groupsWereEnabled_{};
    QPalette normalPalette_;
    bool normalAutoFill_ = false;
};

} // namespace kx::security
