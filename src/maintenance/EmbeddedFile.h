#pragma once

// What the embedded database file's rebuild and its backup and restore share:
// a SQLCipher connection of their own, a new file beside the one it will
// replace, and putting that file in place durably.

#include "data/CommonRoutines.h"
#include "db/DbError.h"
#include "maintenance/DatabaseBackup.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <initializer_list>

struct sqlite3;

namespace kx::maintenance::detail {

// A failure with the text for the user (and the error log).
struct Failure {
    QString text;
};

// One SQLCipher connection of its own: the rebuild needs ATTACH ... KEY and
// exclusive locking, which the program's connection does not offer; the
// backup reads the file through it. Raises Failure.
class Database {
public:
    Database(const QString& path, const QByteArray& key);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement with text values bound in order; returns the first
    // column of its first row as text (empty without a row).
    QString run(const QByteArray& sql, std::initializer_list<QByteArray> texts = {});

    sqlite3* handle() const { return db_; }

private:
    QString failure(const QByteArray& sql) const;

    sqlite3* db_ = nullptr;
};

// A new file beside `target`: a fresh unique name made by the system (never
// a guessable one), private to its owner, removed with its journal unless
// it was put in place.
class FileBeside {
public:
    FileBeside(const QFileInfo& target, const QString& tag);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    const QString& path() const { return path_; }
    void release() { path_.clear(); }

private:
    QString path_;
};

// fsync of a file (flags 0) or a folder (O_DIRECTORY). Raises Failure.
void syncPath(const QString& path, int flags);

// Writes `file` to disk and renames it over `target` (same folder), then
// writes the folder. Returns a note for the error log when only the last
// step failed (the replacement stands); raises Failure otherwise.
QString putInPlace(FileBeside& file, const QFileInfo& target);

// Gives `file` the permissions of `target` when that exists (a new file
// stays private to its owner) and puts it in place; a note of a failed last
// step goes to the error log under `routine`. Raises Failure.
void replaceFile(FileBeside& file, const QFileInfo& target, const QString& routine);

// Finishes a backup written to `partial`: flushes and closes `out`, then
// replaceFile. Raises Failure.
void finishBackupFile(QFile& out, FileBeside& partial, const QFileInfo& target, const QString& routine);

// Tells a backup or restore's listener, if any, the step it is at.
inline void report(const BackupProgress& progress, const QString& step)
{
    if (progress)
        progress(step);
}

// Runs a backup or restore routine: any failure leaves as BackupError, its
// text written to the error log under `routine`. A wrong password is passed
// on as it is: nothing went wrong that a log should keep.
template <typename Work>
void runLogged(const QString& routine, Work&& work)
{
    QString text;
    try {
        work();
        return;
    } catch (const WrongBackupPassword&) {
        throw;
    } catch (const BackupError& e) {
        text = e.text();
    } catch (const Failure& f) {
        text = f.text;
    } catch (const db::DbError& e) {
        text = e.message();
    }
    WriteErrorLog(routine, text);
    throw BackupError(text.toStdString());
}

QString systemError();

} // namespace kx::maintenance::detail
