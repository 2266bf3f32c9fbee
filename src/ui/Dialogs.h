#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QWidget;

namespace kx::ui {

// A progress window of a long task. It is closed when the object goes.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows how far the task is and lets the program answer input (the
    // window repaints, "取消" can be pressed); false once the user cancelled.
    virtual bool setValue(qint64 value) = 0;
    // Replaces the text above the bar (the step the task is at).
    virtual void setText(const QString& text) { (void)text; }
    // For a task that cannot stop halfway: the window has no "取消".
    virtual void disallowCancel() {}
};

// Every message box, file dialog and progress window of the program goes
// through this one service, so that tests can install a scripted stand-in
// (ScriptedDialogs) that records what was shown and answers in order.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Message boxes with a caption and a text.
    virtual void information(const QString& caption, const QString& text) = 0;
    virtual void error(const QString& caption, const QString& text) = 0;
    // True for OK / Yes.
    virtual bool okCancel(const QString& caption, const QString& text) = 0;
    virtual bool yesNo(const QString& caption, const QString& text) = 0;
    // An information box captioned with the application title.
    void titled(const QString& text) { information(applicationTitle(), text); }

    // File dialogs. `filter` takes the "Description (*.ext)|*.ext|..." form;
    // the result is empty when the user cancels.
    virtual QString openFile(const QString& title, const QString& filter, const QString& directory = {}) = 0;
    // An open dialog that allows several files: the chosen ones, in the
    // order the dialog gives them; empty when the user cancels.
    virtual QStringList openFiles(const QString& title, const QString& filter, const QString& directory = {}) = 0;
    virtual QString saveFile(const QString& title, const QString& filter, const QString& directory = {},
                             bool confirmOverwrite = true) = 0;
    // An open dialog for pictures, with a preview.
    virtual QString choosePicture(const QString& title, const QString& directory = {}) = 0;

    // A progress window from 0 to `maximum` with a "取消" button, modal to
    // the window in front. It appears only when the task takes a moment.
    virtual std::unique_ptr<Progress> progress(const QString& caption, const QString& text, qint64 maximum) = 0;

    // The application title (caption of titled boxes).
    static QString applicationTitle();

    // The installed service; a QMessageBox/QFileDialog implementation unless
    // a test installed another. install() takes ownership and returns the
    // previous service.
    static Dialogs& instance();
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> dialogs);

    // Turns "A (*.a)|*.a|B (*.b)|*.b" into Qt's "A (*.a);;B (*.b)".
    static QString toQtFilter(const QString& filter);
};

// Shortcut for Dialogs::instance().
inline Dialogs& dialogs() { return Dialogs::instance(); }

} // namespace kx::ui
