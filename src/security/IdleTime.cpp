#include "security/IdleTime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <utility>

namespace kx::security {
namespace {

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

IdleClock& idleClock()
{
    static IdleClock clock = &steadyMilliseconds;
    return clock;
}

// Notes the time of every keyboard and mouse event the program receives.
class InputTracker : public QObject {
public:
    InputTracker() { restart(); }
    qint64 idleMilliseconds() const { return idleClock()() - lastInput_; }
    void restart() { lastInput_ = idleClock()(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            restart();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qint64 lastInput_ = 0;
};

// Owned by the application object, so it goes away with it.
QPointer<InputTracker> tracker;

} // namespace

IdleClock setIdleClock(IdleClock clock)
{
    IdleClock previous = std::exchange(idleClock(), clock ? std::move(clock) : IdleClock(&steadyMilliseconds));
    // A time noted by the old clock means nothing to the new one.
    if (tracker)
        tracker->restart();
    return previous;
}

qint64 applicationIdleMilliseconds()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    if (!tracker) {
        tracker = new InputTracker;
        tracker->setParent(app);
        app->installEventFilter(tracker);
    }
    return tracker->idleMilliseconds();
}

} // namespace kx::security

// The X11 headers define macros (None, Bool, Status, KeyPress, ...) that
// clash with Qt's names (QEvent::KeyPress above), so they come after all
// code that uses those names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace kx::security {
namespace {

// One display connection of our own for the screen-saver queries, opened on
// first use and kept for the life of the process.
class ScreenSaverInfo {
public:
    ScreenSaverInfo()
    {
        display_ = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0;
        if (display_ && XScreenSaverQueryExtension(display_, &eventBase, &errorBase))
            info_ = XScreenSaverAllocInfo();
    }
    ~ScreenSaverInfo()
    {
        if (info_)
            XFree(info_);
        if (display_)
            XCloseDisplay(display_);
    }
    ScreenSaverInfo(const ScreenSaverInfo&) = delete;
    ScreenSaverInfo& operator=(const ScreenSaverInfo&) = delete;

    // False when the display or the extension is missing.
    bool idle(qint64& milliseconds)
    {
        if (!info_ || !XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_))
            return false;
        milliseconds = static_cast<qint64>(info_->idle);
        return true;
    }

private:
    Display* display_ = nullptr;
    XScreenSaverInfo* info_ = nullptr;
};

} // namespace

qint64 systemIdleMilliseconds()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static ScreenSaverInfo screenSaver;
        qint64 ms = 0;
        if (screenSaver.idle(ms))
            return ms;
    }
    return applicationIdleMilliseconds();
}

} // namespace kx::security
