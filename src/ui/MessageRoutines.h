#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace kx {

// The four message-box shapes every window uses (through the Dialogs service).
// Yes/No question captioned "确认框"; true for Yes.
bool AskYesNo(const QString& question);
// Information captioned "凯迅订单管理系统".
void ShowInfo(const QString& text);
// Information captioned with the application title.
void ShowTitled(const QString& text);

// Opens a file or address with the desktop's default program, without
// waiting; nothing for an empty path. When the desktop has no program for
// it, says so ("提示框") with the path. False when it could not be opened.
bool ShellOpen(const QString& path);

// Tests: how ShellOpen hands an address to the desktop (true when a program
// took it). Returns the previous opener; an empty one restores the desktop's.
using ShellOpener = std::function<bool(const QUrl&)>;
ShellOpener setShellOpener(ShellOpener opener);

} // namespace kx
