/*
 * Runs a window modally: an installed handler takes it over, a QDialog runs its own exec(), and
 * another widget is shown while a local event loop waits for it.
 */
#include "ui/Modal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace kx::ui {
namespace {

ModalHandler& handler()
{
    static ModalHandler h;
    return h;
}

// Ends a local event loop when the watched window closes or goes away.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget& window, QEventLoop& loop) : loop_(loop) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide)
            loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

} // namespace

int openModal(QWidget& window)
{
    if (handler())
        return handler()(window);
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        return dialog->exec();

    // The window may be deleted while the loop runs, so the guard decides whether it can still be
    // touched.
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    CloseWatcher watcher(window, loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    // A window hidden again during show() has already triggered quit(), which has no effect before
    // exec(); the loop would then not end.
    if (window.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watcher);
    return 0;
}

ModalHandler setModalHandler(ModalHandler h)
{
    return std::exchange(handler(), std::move(h));
}

} // namespace kx::ui
