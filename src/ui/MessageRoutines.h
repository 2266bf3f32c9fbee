#pragma once

#include <QString>

namespace kx {

// The four message-box shapes every window uses (through the Dialogs service).
// Yes/No question captioned "确认框"; true for Yes.
bool AskYesNo(const QString& question);
// Information captioned "凯迅订单管理系统".
void ShowInfo(const QString& text);
// Information captioned with the application title.
void ShowTitled(const QString& text);

// Opens a file or address with the desktop's default program, without
// waiting; nothing for an empty path.
void ShellOpen(const QString& path);

} // namespace kx
