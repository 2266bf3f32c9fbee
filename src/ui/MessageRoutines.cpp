#include "ui/MessageRoutines.h"

#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace kx {

bool AskYesNo(const QString& question)
{
    return ui::dialogs().yesNo(QStringLiteral("确认框"), question);
}

void ShowInfo(const QString& text)
{
    ui::dialogs().information(QStringLiteral("凯迅订单管理系统"), text);
}

void ShowTitled(const QString& text)
{
    ui::dialogs().titled(text);
}

void ShellOpen(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(trimmed, QDir::currentPath(), QUrl::AssumeLocalFile);
    QDesktopServices::openUrl(url);
}

} // namespace kx
