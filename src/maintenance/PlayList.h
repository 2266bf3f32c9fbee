#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace kx::maintenance {

// The background music's play list: full file paths in play order, kept in
// a text file of one path a line. The file is written in UTF-8; a file that
// is not valid UTF-8 was written by the Windows edition and is read as GBK.
class PlayList {
public:
    explicit PlayList(QString filePath) : filePath_(std::move(filePath)) {}

    // Reads the file; false (and an empty list) when it does not exist.
    // Empty lines are no tracks and are left out.
    bool load();
    // Rewrites the whole file; throws std::runtime_error when it cannot.
    void save() const;

    // Appends each chosen file's name after the folder of the first one:
    // the open dialog returns the files of a single folder.
    void import(const QStringList& chosen);
    // Out-of-range indexes are ignored.
    void remove(int index);
    void clear() { entries_.clear(); }

    const QStringList& entries() const { return entries_; }
    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
    QStringList entries_;
};

} // namespace kx::maintenance
