// The rebuild reads the database file under an exclusive lock, writes it with
// sqlcipher_export into a new file in the same folder (so the final rename
// stays within one file system and is atomic), checks the new file, makes it
// durable and renames it over the database file.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "maintenance/DatabaseFileMaintenance.h"

#include "data/CommonRoutines.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace kx {
namespace {

// How long a statement waits for another holder of the file: enough to ride
// out another program's short read, short enough to report a file in use at
// once instead of hanging the caller.
constexpr int kBusyTimeoutMs = 500;

struct Failure {
    QString text;
};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One SQLCipher connection of its own: the rebuild needs ATTACH ... KEY and
// exclusive locking, which the program's connection does not offer.
class Database {
public:
    Database(const QString& path, const QByteArray& key)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            sqlite3_close_v2(db_);
            throw Failure{QStringLiteral("无法打开数据库文件 %1: %2").arg(path, msg)};
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        if (!key.isEmpty())
            sqlite3_key(db_, key.constData(), static_cast<int>(key.size()));
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement with text values bound in order; returns the first
    // column of its first row as text (empty without a row).
    QString run(const QByteArray& sql, std::initializer_list<QByteArray> texts = {})
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            throw Failure{failure(sql)};
        int index = 0;
        for (const QByteArray& text : texts) {
            // constData() of an empty array is "", never null: an empty key
            // binds as empty text, which ATTACH reads as "no key".
            sqlite3_bind_text(st, ++index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        QString first;
        bool haveRow = false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!haveRow) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                first = QString::fromUtf8(value, sqlite3_column_bytes(st, 0));
                haveRow = true;
            }
        }
        const QString error = rc == SQLITE_DONE ? QString() : failure(sql);
        sqlite3_finalize(st);
        if (!error.isEmpty())
            throw Failure{error};
        return first;
    }

private:
    QString failure(const QByteArray& sql) const
    {
        return QStringLiteral("%1\n%2").arg(QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db_)));
    }

    sqlite3* db_ = nullptr;
};

// The new file beside the database: a fresh unique name made by the system
// (never a guessable one), removed with its journal unless it was put in
// place of the database file.
class RebuildFile {
public:
    explicit RebuildFile(const QFileInfo& database)
    {
        QTemporaryFile file(database.absolutePath() + QLatin1Char('/') + database.fileName()
                            + QStringLiteral(".rebuild-XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open())
            throw Failure{QStringLiteral("无法在 %1 建立临时文件: %2").arg(database.absolutePath(), file.errorString())};
        path_ = file.fileName();
    }
    ~RebuildFile()
    {
        if (!path_.isEmpty()) {
            QFile::remove(path_);
            QFile::remove(path_ + QStringLiteral("-journal"));
        }
    }
    RebuildFile(const RebuildFile&) = delete;
    RebuildFile& operator=(const RebuildFile&) = delete;

    const QString& path() const { return path_; }
    void release() { path_.clear(); }

private:
    QString path_;
};

void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure{QStringLiteral("无法打开 %1: %2").arg(path, systemError())};
    const int rc = ::fsync(fd);
    const QString error = rc == 0 ? QString() : systemError();
    ::close(fd);
    if (rc != 0)
        throw Failure{QStringLiteral("无法写入磁盘 %1: %2").arg(path, error)};
}

// Returns a note for the error log when the file was replaced but the folder
// could not be written to disk at once (the replacement stands).
QString rebuild(const QString& path, const QByteArray& oldKey, const QByteArray& newKey)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw Failure{QStringLiteral("数据库文件不存在或不是普通文件: %1").arg(path)};
    // A link is followed: the file it names is the one to replace.
    const QFileInfo target(info.canonicalFilePath());

    // Made first so that it is removed after the connection that attached it
    // has closed.
    RebuildFile rebuilt(target);
    Database source(target.absoluteFilePath(), oldKey);
    // Exclusive locking mode keeps every lock until the connection closes:
    // from the first read nobody else may write, and from the export's
    // commit until the file is replaced nobody may even read.
    source.run("PRAGMA main.locking_mode = EXCLUSIVE");
    // The first read also checks the key.
    const qint64 userVersion = source.run("PRAGMA main.user_version").toLongLong();

    source.run("ATTACH DATABASE ? AS rebuilt KEY ?", {rebuilt.path().toUtf8(), newKey});
    source.run("BEGIN EXCLUSIVE");
    source.run("SELECT sqlcipher_export('rebuilt')");
    // A pragma takes no bound values; the number is the file's own integer.
    source.run(QByteArray("PRAGMA rebuilt.user_version = ") + QByteArray::number(userVersion));
    source.run("COMMIT");
    source.run("DETACH DATABASE rebuilt");

    {
        Database check(rebuilt.path(), newKey);
        const QString result = check.run("PRAGMA integrity_check");
        if (result != QLatin1String("ok"))
            throw Failure{QStringLiteral("重建的数据库文件未通过检查: %1").arg(result)};
    }
    // The temporary file is private to its owner; the database keeps the
    // permissions it had.
    QFile::setPermissions(rebuilt.path(), info.permissions());
    syncPath(rebuilt.path(), 0);
    if (std::rename(QFile::encodeName(rebuilt.path()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        const QString error = systemError();
        throw Failure{QStringLiteral("无法替换数据库文件 %1: %2").arg(target.absoluteFilePath(), error)};
    }
    rebuilt.release();
    // The rename is durable only once the folder is written.
    try {
        syncPath(target.absolutePath(), O_DIRECTORY);
    } catch (const Failure& f) {
        return f.text;
    }
    return {};
}

bool rebuildLogged(const QString& routine, const QString& path, const QString& oldPassword,
                   const QString& newPassword)
{
    try {
        const QString note = rebuild(path, oldPassword.toUtf8(), newPassword.toUtf8());
        if (!note.isEmpty())
            WriteErrorLog(routine, note);
        return true;
    } catch (const Failure& f) {
        WriteErrorLog(routine, f.text);
    } catch (const std::exception& e) {
        LogException(routine, e);
    }
    return false;
}

} // namespace

bool CompactDatabaseFile(const QString& path, const QString& password)
{
    return rebuildLogged(QStringLiteral("CompactDatabaseFile"), path, password, password);
}

bool ChangeDatabasePassword(const QString& path, const QString& oldPassword, const QString& newPassword)
{
    return rebuildLogged(QStringLiteral("ChangeDatabasePassword"), path, oldPassword, newPassword);
}

} // namespace kx
