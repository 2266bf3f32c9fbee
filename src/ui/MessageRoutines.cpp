/*
 * Sends the message boxes through the Dialogs service and opens paths with a replaceable opener,
 * using QDesktopServices while none is set.
 */
#include "ui/MessageRoutines.h"

#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <utility>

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

namespace {

ShellOpener& shellOpener()
{
    static ShellOpener opener;
    return opener;
}

} // namespace

// The old opener is handed back, so a caller can put it in place again afterwards.
ShellOpener setShellOpener(ShellOpener opener)
{
    return std::exchange(shellOpener(), std::move(opener));
}

bool ShellOpen(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return false;
    // A relative path is resolved against the current directory, and text without a scheme is
    // taken as a local file.
    const QUrl url = QUrl::fromUserInput(trimmed, QDir::currentPath(), QUrl::AssumeLocalFile);
    // Without a desktop launcher (xdg-open) nothing opens and Qt only logs it.
    const bool opened = shellOpener() ? shellOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        ui::dialogs().information(QStringLiteral("提示框"),
                                  QStringLiteral("无法打开文件 %1,系统中没有打开此类文件的程序!").arg(trimmed));
    return opened;
}

} // namespace kx
