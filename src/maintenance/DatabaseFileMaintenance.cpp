// The rebuild reads the database file under an exclusive lock, writes it with
// sqlcipher_export into a new file in the same folder (so the final rename
// stays within one file system and is atomic), checks the new file, makes it
// durable and renames it over the database file.

#include "maintenance/DatabaseFileMaintenance.h"

#include "data/CommonRoutines.h"
#include "maintenance/EmbeddedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace kx {
namespace {

using maintenance::detail::Database;
using maintenance::detail::Failure;
using maintenance::detail::FileBeside;

// A rebuild that was killed leaves its new file beside the database. Once
// this rebuild holds the exclusive lock no other one can be writing its
// file; one that has only just made its file (before taking the lock) is
// spared by the age limit.
void removeLeftovers(const QFileInfo& target, const QString& ownFile)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-600);
    const QDir folder = target.absoluteDir();
    const QFileInfoList found = folder.entryInfoList({target.fileName() + QStringLiteral(".rebuild-*")},
                                                      QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& leftover : found) {
        if (leftover.absoluteFilePath() != ownFile && leftover.lastModified() < before)
            QFile::remove(leftover.absoluteFilePath());
    }
}

void rebuild(const QString& routine, const QString& path, const QByteArray& oldKey, const QByteArray& newKey)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw Failure{QStringLiteral("数据库文件不存在或不是普通文件: %1").arg(path)};
    // A link is followed: the file it names is the one to replace.
    const QFileInfo target(info.canonicalFilePath());

    // Made first so that it is removed after the connection that attached it
    // has closed.
    FileBeside rebuilt(target, QStringLiteral("rebuild"));
    Database source(target.absoluteFilePath(), oldKey);
    // Exclusive locking mode keeps every lock until the connection closes:
    // from the first read nobody else may write, and from the export's
    // commit until the file is replaced nobody may even read.
    source.run("PRAGMA main.locking_mode = EXCLUSIVE");
    // The first read also checks the key.
    const qint64 userVersion = source.run("PRAGMA main.user_version").toLongLong();

    source.run("ATTACH DATABASE ? AS rebuilt KEY ?", {rebuilt.path().toUtf8(), newKey});
    source.run("BEGIN EXCLUSIVE");
    removeLeftovers(target, rebuilt.path());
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
    // The database keeps the permissions it had.
    maintenance::detail::replaceFile(rebuilt, target, routine);
}

bool rebuildLogged(const QString& routine, const QString& path, const QString& oldPassword,
                   const QString& newPassword)
{
    try {
        rebuild(routine, path, oldPassword.toUtf8(), newPassword.toUtf8());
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
