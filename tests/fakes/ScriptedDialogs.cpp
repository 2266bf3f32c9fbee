/*
 * Stands in for the user in tests: dialogs return at once with answers queued beforehand, and what
 * would have been shown is recorded for later checks. Questions and file dialogs each take the
 * front entry of their queue and throw when it is empty, so an unplanned dialog fails the test
 * instead of waiting. Progress windows are recorded separately and can be cancelled at a chosen
 * value. A scoped helper installs the script and puts the previous dialogs back.
 */
#include "fakes/ScriptedDialogs.h"

#include <stdexcept>

namespace kx::ui {
namespace {

// Records into the ScriptedDialogs' list by index: the list may grow while
// the window is open.
class ScriptedProgress final : public Progress {
public:
    // The entry for this window must already be the last in the list, as progress() ensures; on an
    // empty list the index would wrap around.
    ScriptedProgress(std::vector<ScriptedDialogs::ShownProgress>& all, std::optional<qint64> cancelAt)
        : all_(all), index_(all.size() - 1), cancelAt_(cancelAt)
    {
    }
    // Writes to the list, so the ScriptedDialogs must outlive the window.
    ~ScriptedProgress() override { all_[index_].closed = true; }

    bool setValue(qint64 value) override
    {
        ScriptedDialogs::ShownProgress& shown = all_[index_];
        shown.values.push_back(value);
        // Cancelling is permanent: with cancelAt 3, the values 1 and 2 return true, 3 returns
        // false, and so does any later value, even a smaller one.
        if (cancelAt_ && value >= *cancelAt_)
            shown.cancelled = true;
        return !shown.cancelled;
    }

private:
    std::vector<ScriptedDialogs::ShownProgress>& all_;
    size_t index_;
    std::optional<qint64> cancelAt_;
};

} // namespace

// File dialogs are left out because their `text` holds a filter, or nothing, rather than a
// message.
QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : shown_)
        if (s.kind != Kind::OpenFile && s.kind != Kind::OpenFiles && s.kind != Kind::SaveFile &&
            s.kind != Kind::ChoosePicture)
            out << s.text;
    return out;
}

const ScriptedDialogs::Shown& ScriptedDialogs::last() const
{
    if (shown_.empty())
        throw std::logic_error("no dialog was shown");
    return shown_.back();
}

bool ScriptedDialogs::nextAnswer(const Shown& shown)
{
    // Recorded before the check, so the question is in the list even when it throws.
    shown_.push_back(shown);
    if (answers_.empty())
        throw std::logic_error(("unexpected question: " + shown.caption + " / " + shown.text).toStdString());
    const Answer a = answers_.front();
    // Removed before `meanwhile` runs, so a question asked from inside it takes the next answer
    // and not this one again.
    answers_.pop_front();
    if (a.meanwhile)
        a.meanwhile();
    return a.okOrYes;
}

QString ScriptedDialogs::nextFile(const Shown& shown)
{
    shown_.push_back(shown);
    if (files_.empty())
        throw std::logic_error(("unexpected file dialog: " + shown.caption).toStdString());
    QString f = files_.front();
    files_.pop_front();
    return f;
}

void ScriptedDialogs::information(const QString& caption, const QString& text)
{
    shown_.push_back({Kind::Information, caption, text});
}

void ScriptedDialogs::error(const QString& caption, const QString& text)
{
    shown_.push_back({Kind::Error, caption, text});
}

bool ScriptedDialogs::okCancel(const QString& caption, const QString& text)
{
    return nextAnswer({Kind::OkCancel, caption, text});
}

bool ScriptedDialogs::yesNo(const QString& caption, const QString& text)
{
    return nextAnswer({Kind::YesNo, caption, text});
}

QString ScriptedDialogs::openFile(const QString& title, const QString& filter, const QString& directory)
{
    return nextFile({Kind::OpenFile, title, filter, directory});
}

QStringList ScriptedDialogs::openFiles(const QString& title, const QString& filter, const QString& directory)
{
    shown_.push_back({Kind::OpenFiles, title, filter, directory});
    if (fileLists_.empty())
        throw std::logic_error(("unexpected file dialog: " + title).toStdString());
    QStringList files = fileLists_.front();
    fileLists_.pop_front();
    return files;
}

// The last argument is neither used nor recorded.
QString ScriptedDialogs::saveFile(const QString& title, const QString& filter, const QString& directory, bool)
{
    return nextFile({Kind::SaveFile, title, filter, directory});
}

QString ScriptedDialogs::choosePicture(const QString& title, const QString& directory)
{
    return nextFile({Kind::ChoosePicture, title, QString(), directory});
}

std::unique_ptr<Progress> ScriptedDialogs::progress(const QString& caption, const QString& text, qint64 maximum)
{
    progresses_.push_back({caption, text, maximum, {}, false, false});
    std::optional<qint64> cancelAt;
    // Each window uses up one entry; with none left, it never reports a cancel.
    if (!cancelAt_.empty()) {
        cancelAt = cancelAt_.front();
        cancelAt_.pop_front();
    }
    return std::make_unique<ScriptedProgress>(progresses_, cancelAt);
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
{
    auto owned = std::make_unique<ScriptedDialogs>();
    // Keeps a plain pointer for access, taken before the move below empties `owned`.
    dialogs_ = owned.get();
    previous_ = Dialogs::install(std::move(owned));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    // Scopes may nest as long as they end in reverse order, since each puts back what it found.
    Dialogs::install(std::move(previous_));
}

} // namespace kx::ui
