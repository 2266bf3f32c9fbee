// The embedded kind's backup and restore. The backup copies the database
// file's pages as they are (still encrypted with the database key) through
// SQLite's own file handle while a read transaction keeps writers from
// changing them; the restore checks the copy beside the database and then
// renames it over the database file under an exclusive lock.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "maintenance/DatabaseBackup.h"

#include "data/CommonRoutines.h"
#include "maintenance/BackupCipher.h"
#include "maintenance/EmbeddedFile.h"

#include <QFile>
#include <QFileInfo>

namespace kx::maintenance {
namespace {

using detail::Database;
using detail::Failure;
using detail::FileBeside;
using detail::report;

constexpr qint64 kPiece = 1 << 20;

QString keyText()
{
    return QStringLiteral("备份文件中的数据库无法用当前的数据库密码打开: 若备份之后更改过数据库密码,"
                          "请先把数据库密码改回备份时的密码再恢复; 否则备份文件已损坏");
}

QFileInfo databaseTarget(const QString& databaseFile)
{
    const QFileInfo info(databaseFile);
    if (!info.exists() || !info.isFile())
        throw Failure{QStringLiteral("数据库文件不存在或不是普通文件: %1").arg(databaseFile)};
    // A link is followed: the file it names is the one read or replaced.
    return QFileInfo(info.canonicalFilePath());
}

void backupEmbedded(const QString& databaseFile, const QString& key, const QString& file, const QString& password,
                    const BackupProgress& progress)
{
    const QFileInfo source = databaseTarget(databaseFile);
    const QFileInfo target(QFileInfo(file).absoluteFilePath());
    if (target.exists() && target.canonicalFilePath() == source.absoluteFilePath())
        throw Failure{QStringLiteral("备份文件不能是数据库文件本身: %1").arg(file)};
    Database db(source.absoluteFilePath(), key.toUtf8());
    // The read transaction's shared lock keeps every writer from changing
    // the file until the copy is done (the file never has a WAL); the first
    // read also checks the key and rolls back a crashed writer's journal.
    db.run("BEGIN");
    try {
        db.run("SELECT count(*) FROM sqlite_master");
    } catch (const Failure& f) {
        throw Failure{QStringLiteral("无法读取数据库文件 (密码错误或文件已损坏): %1").arg(f.text)};
    }
    // Read through SQLite's own handle: opening and closing the file again
    // in this process would drop the locks SQLite holds on it.
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle
        || !handle->pMethods)
        throw Failure{QStringLiteral("无法读取数据库文件 %1").arg(source.absoluteFilePath())};
    sqlite3_int64 size = 0;
    if (handle->pMethods->xFileSize(handle, &size) != SQLITE_OK)
        throw Failure{QStringLiteral("无法读取数据库文件 %1").arg(source.absoluteFilePath())};

    FileBeside partial(target, QStringLiteral("partial"));
    QFile out(partial.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure{QStringLiteral("无法写入 %1: %2").arg(partial.path(), out.errorString())};
    BackupWriter writer(out, password);
    report(progress, QStringLiteral("正在备份数据库文件 %1").arg(source.fileName()));
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (sqlite3_int64 at = 0; at < size; at += kPiece) {
        const int n = int(std::min<sqlite3_int64>(kPiece, size - at));
        if (handle->pMethods->xRead(handle, buffer.data(), n, at) != SQLITE_OK)
            throw Failure{QStringLiteral("无法读取数据库文件 %1").arg(source.absoluteFilePath())};
        writer.write(buffer.constData(), n);
    }
    db.run("COMMIT");
    writer.finish();
    detail::finishBackupFile(out, partial, target, QStringLiteral("BackupEmbeddedDatabase"));
    report(progress, QStringLiteral("备份完成: %1 字节").arg(size));
}

void restoreEmbedded(const QString& databaseFile, const QString& key, const QString& file, const QString& password,
                     const BackupProgress& progress)
{
    const QFileInfo target = databaseTarget(databaseFile);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("无法打开备份文件 %1: %2").arg(file, in.errorString()).toStdString());
    report(progress, QStringLiteral("正在检查备份文件"));
    BackupReader reader(in, password);

    FileBeside restored(target, QStringLiteral("restore"));
    {
        QFile out(restored.path());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Failure{QStringLiteral("无法写入 %1: %2").arg(restored.path(), out.errorString())};
        for (;;) {
            const QByteArray chunk = reader.read(kPiece);
            if (chunk.isEmpty())
                break;
            if (out.write(chunk) != chunk.size())
                throw Failure{QStringLiteral("无法写入 %1: %2").arg(restored.path(), out.errorString())};
        }
        if (!out.flush())
            throw Failure{QStringLiteral("无法写入 %1: %2").arg(restored.path(), out.errorString())};
    }

    report(progress, QStringLiteral("正在检查恢复的数据库"));
    {
        Database check(restored.path(), key.toUtf8());
        try {
            check.run("SELECT count(*) FROM sqlite_master");
        } catch (const Failure& f) {
            throw BackupError((keyText() + QStringLiteral(" (%1)").arg(f.text.section(QLatin1Char('\n'), -1))).toStdString());
        }
        // The check the program makes of any file from elsewhere: every page
        // read and its structure checked. Comparing each index with its
        // table as well would take six times as long on a large shop.
        const QString result = check.run("PRAGMA quick_check");
        if (result != QLatin1String("ok"))
            throw BackupError(QStringLiteral("备份文件中的数据库未通过检查: %1").arg(result).toStdString());
        if (check.run("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {QByteArrayLiteral("Land")})
                .toInt()
            == 0)
            throw BackupError("备份文件中没有本程序的数据表");
    }

    report(progress, QStringLiteral("正在替换数据库文件"));
    // The exclusive lock is taken on the current file and kept until it has
    // been replaced: while anybody else holds it this fails and the file stays.
    Database current(target.absoluteFilePath(), key.toUtf8());
    try {
        current.run("PRAGMA main.locking_mode = EXCLUSIVE");
        current.run("BEGIN EXCLUSIVE");
    } catch (const Failure& f) {
        throw Failure{QStringLiteral("数据库文件正被其他程序使用,无法恢复: %1").arg(f.text)};
    }
    detail::replaceFile(restored, target, QStringLiteral("RestoreEmbeddedDatabase"));
    report(progress, QStringLiteral("恢复完成"));
}

} // namespace

void BackupEmbeddedDatabase(const QString& databaseFile, const QString& key, const QString& file,
                            const QString& password, const BackupProgress& progress)
{
    detail::runLogged(QStringLiteral("BackupEmbeddedDatabase"), [&] { backupEmbedded(databaseFile, key, file, password, progress); });
}

void RestoreEmbeddedDatabase(const QString& databaseFile, const QString& key, const QString& file,
                             const QString& password, const BackupProgress& progress)
{
    detail::runLogged(QStringLiteral("RestoreEmbeddedDatabase"),
           [&] { restoreEmbedded(databaseFile, key, file, password, progress); });
}

} // namespace kx::maintenance
