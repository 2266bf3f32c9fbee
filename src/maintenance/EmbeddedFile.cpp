// Runs single statements over its own SQLCipher connections and swaps a finished file over an
// older one, so that a crash leaves one or the other whole. A caller fills a FileBeside and hands
// it to replaceFile or finishBackupFile; both go through putInPlace, which syncs the file, renames
// it and syncs the folder. Errors travel as Failure, and the destructors close the connection and
// delete a file that was not put in place. The define must stand before sqlite3.h, which declares
// sqlite3_key only with it.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "maintenance/EmbeddedFile.h"

#include "data/CommonRoutines.h"

#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kx::maintenance::detail {
namespace {

// How long a statement waits for another holder of the file: enough to ride
// out another program's short read, short enough to report a file in use at
// once instead of hanging the caller.
constexpr int kBusyTimeoutMs = 500;

} // namespace

// Reads errno, so it has to be called before anything else that may overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

Database::Database(const QString& path, const QByteArray& key)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands back a handle even when opening fails: it holds the message and must
    // still be closed. The destructor does not run when a constructor throws, so the closing
    // happens here, after the message is copied.
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db_);
        throw Failure{QStringLiteral("无法打开数据库文件 %1: %2").arg(path, msg)};
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The key has to be set before the first statement touches the file. A wrong one goes
    // unnoticed here and surfaces as a Failure from the first run() that reads the file.
    if (!key.isEmpty())
        sqlite3_key(db_, key.constData(), static_cast<int>(key.size()));
}

Database::~Database()
{
    sqlite3_close_v2(db_);
}

QString Database::run(const QByteArray& sql, std::initializer_list<QByteArray> texts)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
        throw Failure{failure(sql)};
    // SQL parameters count from 1, hence the increment before use: the first text binds to
    // parameter 1.
    int index = 0;
    for (const QByteArray& text : texts) {
        // constData() of an empty array is "", never null: an empty key
        // binds as empty text, which ATTACH reads as "no key".
        sqlite3_bind_text(st, ++index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    QString first;
    bool haveRow = false;
    int rc;
    // Steps on past the first row, so that the statement runs to its end and an error in a later
    // row is still seen.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!haveRow) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            first = QString::fromUtf8(value, sqlite3_column_bytes(st, 0));
            haveRow = true;
        }
    }
    // The message is taken while the failed step is the connection's last call; the throw waits
    // for the finalize, so no statement leaks.
    const QString error = rc == SQLITE_DONE ? QString() : failure(sql);
    sqlite3_finalize(st);
    if (!error.isEmpty())
        throw Failure{error};
    return first;
}

QString Database::failure(const QByteArray& sql) const
{
    return QStringLiteral("%1\n%2").arg(QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db_)));
}

FileBeside::FileBeside(const QFileInfo& target, const QString& tag)
{
    // A target "a.db" with tag "new" gives a name like "a.db.new-k3XqZa". Staying in the target's
    // folder keeps the later rename within one file system.
    QTemporaryFile file(target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1Char('.') + tag
                        + QStringLiteral("-XXXXXX"));
    // The QTemporaryFile object ends with this constructor and would take the file along; from
    // here on the destructor of FileBeside is in charge of it.
    file.setAutoRemove(false);
    if (!file.open())
        throw Failure{QStringLiteral("无法在 %1 建立临时文件: %2").arg(target.absolutePath(), file.errorString())};
    path_ = file.fileName();
}

FileBeside::~FileBeside()
{
    if (!path_.isEmpty()) {
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral("-journal"));
    }
}

void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure{QStringLiteral("无法打开 %1: %2").arg(path, systemError())};
    const int rc = ::fsync(fd);
    // Taken before the close, which may change errno.
    const QString error = rc == 0 ? QString() : systemError();
    ::close(fd);
    if (rc != 0)
        throw Failure{QStringLiteral("无法写入磁盘 %1: %2").arg(path, error)};
}

QString putInPlace(FileBeside& file, const QFileInfo& target)
{
    // The content must reach the disk before the name does, or a crash could leave the target's
    // name on an incomplete file.
    syncPath(file.path(), 0);
    if (std::rename(QFile::encodeName(file.path()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        const QString error = systemError();
        throw Failure{QStringLiteral("无法替换文件 %1: %2").arg(target.absoluteFilePath(), error)};
    }
    // Released before the folder is synced: the old name is gone already, and a failing sync must
    // not look like an unfinished file.
    file.release();
    // The rename is durable only once the folder is written.
    try {
        syncPath(target.absolutePath(), O_DIRECTORY);
    } catch (const Failure& f) {
        return f.text;
    }
    return {};
}

void replaceFile(FileBeside& file, const QFileInfo& target, const QString& routine)
{
    // Set before the rename, so the target never appears with the temporary file's narrower
    // permissions.
    if (target.exists())
        QFile::setPermissions(file.path(), target.permissions());
    const QString note = putInPlace(file, target);
    if (!note.isEmpty())
        WriteErrorLog(routine, note);
}

void finishBackupFile(QFile& out, FileBeside& partial, const QFileInfo& target, const QString& routine)
{
    // Moves Qt's own buffer to the system; the fsync in putInPlace covers only what has arrived
    // there.
    if (!out.flush())
        throw Failure{QStringLiteral("无法写入 %1: %2").arg(partial.path(), out.errorString())};
    out.close();
    replaceFile(partial, target, routine);
}

} // namespace kx::maintenance::detail
