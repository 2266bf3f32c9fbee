#include "security/ScreenLock.h"

#include "data/Session.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

namespace kx::security {
namespace {

// The right code of each group menu, in the order of LockItems::groups.
constexpr std::array<const char*, 4> GroupRights = {"B", "C", "D", "E"};

void setEnabled(QAction* action, bool enabled)
{
    if (action)
        action->setEnabled(enabled);
}

// Everything but the group menus: "文件" and the help items go off while
// locked, "界面解锁" is on only then.
void setUnlockedItemsEnabled(const LockItems& items, bool enabled)
{
    for (QAction* item : {items.file, items.upgrade, items.about, items.lockNow, items.calculator, items.music,
                          items.lockSettings})
        setEnabled(item, enabled);
    setEnabled(items.unlock, !enabled);
}

} // namespace

ScreenLock::ScreenLock(const LockItems& items, QStatusBar* statusBar, QLabel* panel)
    : items_(items), statusBar_(statusBar), panel_(panel), idle_(systemIdleMilliseconds)
{
}

QString ScreenLock::timeoutMessage()
{
    return QStringLiteral("超时已自动锁定,请到\"帮助\"里输入登陆密码解锁!");
}

QString ScreenLock::manualMessage()
{
    return QStringLiteral("已锁定,请到\"帮助\"里输入登陆密码解锁!");
}

bool ScreenLock::isLocked() const
{
    return session().lockState == 0;
}

void ScreenLock::tick()
{
    if (isLocked())
        return;
    const qint64 idleSeconds = idle_() / 1000;
    const qint64 limit = session().autoLockSeconds;
    panel_->setText(QString::number(limit - idleSeconds) + QStringLiteral(" 秒后将自动锁定,解锁时需要输入登陆密码!"));
    if (limit >= 0 && idleSeconds == limit)
        lock(timeoutMessage());
}

void ScreenLock::lock(const QString& message)
{
    const bool wasLocked = isLocked();
    session().lockState = 0;
    // A second lock must not overwrite what the first one remembered: the
    // group menus are all disabled by then.
    if (!wasLocked) {
        for (size_t i = 0; i < items_.groups.size(); ++i)
            groupsWereEnabled_[i] = items_.groups[i] && items_.groups[i]->isEnabled();
        normalPalette_ = statusBar_->palette();
        normalAutoFill_ = statusBar_->autoFillBackground();
    }

    QPalette red = normalPalette_;
    red.setColor(QPalette::Window, Qt::red);
    statusBar_->setPalette(red);
    statusBar_->setAutoFillBackground(true);
    panel_->setText(message);

    setUnlockedItemsEnabled(items_, false);
    for (QAction* group : items_.groups)
        setEnabled(group, false);
}

void ScreenLock::unlock()
{
    if (!isLocked())
        return;
    setUnlockedItemsEnabled(items_, true);
    for (size_t i = 0; i < items_.groups.size(); ++i) {
        if (session().isAdmin())
            setEnabled(items_.groups[i], groupsWereEnabled_[i]);
        else
            setEnabled(items_.groups[i], session().hasRight(QString::fromLatin1(GroupRights[i])));
    }

    session().lockState = 1;
    statusBar_->setPalette(normalPalette_);
    statusBar_->setAutoFillBackground(normalAutoFill_);
}

} // namespace kx::security
