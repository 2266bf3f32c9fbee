#pragma once

#include <functional>

class QWidget;

namespace kx::ui {

// Every window that another window opens modally goes through openModal, so
// a test can answer the inner window the way ScriptedDialogs answers boxes.
// Dialogs run with exec(); other windows (the main window) are shown
// application-modal and a local event loop runs until they close.
// Returns the dialog's result code (QDialog::Accepted / Rejected); 0 for
// windows that are not dialogs.
int openModal(QWidget& window);

// Tests: a handler that receives the window instead of it being shown
// (it may show it, drive its controls and close it). Returns the previous
// handler; an empty handler restores the real behaviour.
using ModalHandler = std::function<int(QWidget&)>;
ModalHandler setModalHandler(ModalHandler handler);

// Installs a modal handler for the lifetime of the guard.
class ScopedModalHandler {
public:
    explicit ScopedModalHandler(ModalHandler handler) : previous_(setModalHandler(std::move(handler))) {}
    ~ScopedModalHandler() { setModalHandler(std::move(previous_)); }
    ScopedModalHandler(const ScopedModalHandler&) = delete;
    ScopedModalHandler& operator=(const ScopedModalHandler&) = delete;

private:
    ModalHandler previous_;
};

} // namespace kx::ui
