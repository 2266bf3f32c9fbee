#pragma once

#include "ui/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kx::ui {

// A Dialogs service for tests: records every box and dialog (kind, caption,
// text) and answers from a script, in order. A question without a scripted
// answer, or a file dialog without a scripted file name, fails loudly: a
// test that did not expect a question must not pass by accident.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Information, Error, OkCancel, YesNo, OpenFile, OpenFiles, SaveFile, ChoosePicture };
    struct Shown {
        Kind kind;
        QString caption; // the title for file dialogs
        QString text;    // the filter for file dialogs
        QString directory = {}; // where a file dialog starts
    };

    // Queue answers: true = OK / Yes. File names: empty = cancelled.
    void answer(bool okOrYes) { answers_.push_back({okOrYes, {}}); }
    // As answer(), running `meanwhile` while the question is shown: what
    // another program does while the user reads it.
    void answer(bool okOrYes, std::function<void()> meanwhile) { answers_.push_back({okOrYes, std::move(meanwhile)}); }
    void answerFile(const QString& path) { files_.push_back(path); }
    // The answer of the next several-file dialog: empty = cancelled.
    void answerFiles(const QStringList& paths) { fileLists_.push_back(paths); }
    // The next progress window is cancelled ("取消" pressed) once it is set
    // to `value` or more (0: at its first update).
    void cancelProgressAt(qint64 value) { cancelAt_.push_back(value); }

    // A progress window as the code showed it. Kept by clear(); the window
    // must not outlive the ScriptedDialogs that recorded it.
    struct ShownProgress {
        QString caption;
        QString text;
        qint64 maximum = 0;
        std::vector<qint64> values; // every setValue, in order
        bool cancelled = false;
        bool closed = false;
    };
    const std::vector<ShownProgress>& progresses() const { return progresses_; }

    const std::vector<Shown>& shown() const { return shown_; }
    // Texts of the message boxes (not file dialogs), in order.
    QStringList texts() const;
    const Shown& last() const;
    void clear() { shown_.clear(); }
    // True when every scripted answer has been used.
    bool scriptDone() const
    {
        return answers_.empty() && files_.empty() && fileLists_.empty() && cancelAt_.empty();
    }

    void information(const QString& caption, const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    bool okCancel(const QString& caption, const QString& text) override;
    bool yesNo(const QString& caption, const QString& text) override;
    QString openFile(const QString& title, const QString& filter, const QString& directory) override;
    QStringList openFiles(const QString& title, const QString& filter, const QString& directory) override;
    QString saveFile(const QString& title, const QString& filter, const QString& directory,
                     bool confirmOverwrite) override;
    QString choosePicture(const QString& title, const QString& directory) override;
    std::unique_ptr<Progress> progress(const QString& caption, const QString& text, qint64 maximum) override;

private:
    bool nextAnswer(const Shown& shown);
    QString nextFile(const Shown& shown);

    struct Answer {
        bool okOrYes;
        std::function<void()> meanwhile;
    };

    std::vector<Shown> shown_;
    std::deque<Answer> answers_;
    std::deque<QString> files_;
    std::deque<QStringList> fileLists_;
    std::deque<qint64> cancelAt_;
    std::vector<ShownProgress> progresses_;
};

// Installs a ScriptedDialogs for the lifetime of the guard.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;
    ScriptedDialogs& operator*() { return *dialogs_; }
    ScriptedDialogs* operator->() { return dialogs_; }

private:
    ScriptedDialogs* dialogs_;
    std::unique_ptr<Dialogs> previous_;
};

} // namespace kx::ui
