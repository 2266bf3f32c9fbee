// The server kind's backup and restore through pg_dump and pg_restore. The
// tools' data passes through this program (and the backup cipher) on their
// standard output and input; the server password reaches them only through
// their environment.

#include "maintenance/DatabaseBackup.h"

#include "data/CommonRoutines.h"
#include "maintenance/BackupCipher.h"
#include "maintenance/EmbeddedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <thread>

namespace kx::maintenance {
namespace {

using detail::Failure;
using detail::FileBeside;
using detail::report;

// How much of the tools' output is buffered before it is written on.
constexpr qint64 kPiece = 1 << 20;
// Progress is reported after every this many bytes.
constexpr qint64 kReportEvery = 16 << 20;

// The static is read from the environment once, at the first call, and returned by reference so
// that SetServerToolFolder can replace it. Later changes to the variable go unseen; an empty value
// means toolPath searches by itself.
QString& toolFolder()
{
    static QString folder = qEnvironmentVariable("KX_PG_BIN_DIR");
    return folder;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

int serverMajor(db::Connection& connection)
{
    // 150004 for 15.4; servers before 10 are not supported by the tools we
    // ship with anyway.
    return connection.scalar(QStringLiteral("SHOW server_version_num")).toString().toInt() / 10000;
}

// Looks in the configured folder first, then in the server version's own folder, then on PATH. A
// configured folder is used without checking that the tool is there; a missing tool shows up when
// toolMajor tries to run it.
QString toolPath(const QString& tool, int serverMajor)
{
    const QString folder = toolFolder();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + tool;
    // Debian keeps each major version's tools in a folder of its own.
    const QString versioned = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(serverMajor).arg(tool);
    if (QFileInfo(versioned).isExecutable())
        return versioned;
    const QString found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty())
        throw BackupError(QStringLiteral("找不到数据库工具 %1 (请安装 PostgreSQL 客户端程序)").arg(tool).toStdString());
    return found;
}

int toolMajor(const QString& path)
{
    QProcess process;
    process.start(path, {QStringLiteral("--version")});
    if (!process.waitForStarted() || !process.waitForFinished(30000) || process.exitCode() != 0)
        throw BackupError(QStringLiteral("无法运行 %1: %2").arg(path, process.errorString()).toStdString());
    // "pg_dump (PostgreSQL) 15.4 (Debian 15.4-1)"
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // The first closing bracket followed by a number marks the version: in the sample above it is
    // the one after PostgreSQL, so 15 is captured and the packager's text is passed over.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\)\\s*(\\d+)")).match(text);
    if (!m.hasMatch())
        throw BackupError(QStringLiteral("无法读出 %1 的版本: %2").arg(path, text.trimmed()).toStdString());
    return m.captured(1).toInt();
}

// The tool for the server the connection reaches; refuses another major
// version, whose archives the other side may not read.
QString checkedTool(const QString& tool, db::Connection& connection)
{
    const int server = serverMajor(connection);
    const QString path = toolPath(tool, server);
    // The path alone proves no version, since it may come from the configured folder or PATH, so
    // the tool is asked too.
    const int major = toolMajor(path);
    if (major != server)
        throw BackupError(ToolVersionMismatchText(tool, major, server).toStdString());
    return path;
}

QString databaseName(const db::ConnectionParams& server)
{
    if (!server.database.isEmpty() || !server.fromEnvironment)
        return server.database;
    return qEnvironmentVariable("PGDATABASE");
}

// A connection string naming only the database: --dbname takes any text
// with "=" as a connection string, so even an odd name stays a name.
QString dbnameArgument(const QString& database)
{
    QString quoted = database;
    // Backslashes are doubled first; the other way round, the ones added before quotes would be
    // doubled as well. The name a'b becomes --dbname=dbname='a\'b'.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("--dbname=dbname='%1'").arg(quoted);
}

// Host, port and user are passed only when set; otherwise the tool falls back on libpq's own
// settings, which it finds in the inherited environment. The process is prepared here and started
// by the caller.
void prepareTool(QProcess& process, const QString& path, const db::ConnectionParams& server,
                 const QString& database, QStringList arguments)
{
    if (!server.host.isEmpty())
        arguments << QStringLiteral("--host=") + server.host;
    if (server.port > 0)
        arguments << QStringLiteral("--port=") + QString::number(server.port);
    if (!server.user.isEmpty())
        arguments << QStringLiteral("--username=") + server.user;
    // --no-password makes the tool fail when a password is wanted but not supplied; a prompt would
    // have nobody to answer it and the wait would not end.
    arguments << QStringLiteral("--no-password") << dbnameArgument(database);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!server.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    process.setProcessEnvironment(env);
    process.setProgram(path);
    process.setArguments(arguments);
}

QString toolFailure(const QString& tool, QProcess& process)
{
    QString text = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (text.isEmpty())
        text = process.exitStatus() == QProcess::NormalExit
                   ? QStringLiteral("退出码 %1").arg(process.exitCode())
                   : process.errorString();
    return QStringLiteral("%1 失败: %2").arg(tool, text);
}

bool succeeded(QProcess& process)
{
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::unique_ptr<db::Connection> openServer(const db::ConnectionParams& params)
{
    try {
        return db::openConnection(params);
    } catch (const db::DbError& e) {
        throw BackupError(e.message().toStdString());
    }
}

QString randomSuffix()
{
    // The mask keeps 40 bits, which take at most 8 digits in base 36; derivedName counts on that
    // length.
    return QString::number(QRandomGenerator::system()->generate64() & 0xffffffffffULL, 36);
}

// A name made of `database` and a suffix that stays within the server's
// 63-byte identifiers (a longer one would be cut and could meet another).
QString derivedName(const QString& database, const QString& tag)
{
    // The limit counts UTF-8 bytes, not characters: 20 Chinese characters of 3 bytes each are cut
    // to 13, or 39 bytes. With the tag "restore", two underscores and 8 digits the longest name is
    // 40 + 7 + 2 + 8 = 57 bytes.
    QString base = database;
    while (base.toUtf8().size() > 40)
        base.chop(1);
    return base + QLatin1Char('_') + tag + QLatin1Char('_') + randomSuffix();
}

// Streams pg_dump's output through BackupWriter into a partial file beside the target.
// finishBackupFile gets the file only after the dump has succeeded and the writer has finished, so
// a failed dump does not take the target's place.
void backupServer(const db::ConnectionParams& server, const QString& file, const QString& password,
                  const BackupProgress& progress)
{
    const QString database = databaseName(server);
    report(progress, QStringLiteral("正在检查数据库工具"));
    QString tool;
    {
        // The inner block ends the checking connection before pg_dump opens its own.
        auto connection = openServer(server);
        tool = checkedTool(QStringLiteral("pg_dump"), *connection);
    }

    const QFileInfo target(QFileInfo(file).absoluteFilePath());
    FileBeside partial(target, QStringLiteral("partial"));
    QFile out(partial.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure{QStringLiteral("无法写入 %1: %2").arg(partial.path(), out.errorString())};
    BackupWriter writer(out, password);

    QProcess dump;
    prepareTool(dump, tool, server, database, {QStringLiteral("--format=custom")});
    report(progress, QStringLiteral("正在备份数据库 %1").arg(database));
    dump.start();
    if (!dump.waitForStarted())
        throw Failure{QStringLiteral("无法运行 %1: %2").arg(tool, dump.errorString())};
    qint64 total = 0;
    qint64 reported = 0;
    // Reads until the output is empty and the process has ended, tested in that order: data still
    // buffered when pg_dump exits is read out before the loop leaves. waitForReadyRead also lets
    // QProcess notice the exit, as this loop runs no event loop.
    for (;;) {
        const QByteArray chunk = dump.read(kPiece);
        if (!chunk.isEmpty()) {
            writer.write(chunk);
            total += chunk.size();
            if (total - reported >= kReportEvery) {
                reported = total;
                report(progress, QStringLiteral("已备份 %1").arg(megabytes(total)));
            }
            continue;
        }
        if (dump.state() == QProcess::NotRunning)
            break;
        dump.waitForReadyRead(1000);
    }
    // An ended output alone does not mean a complete dump, so the exit status is tested before the
    // writer finishes the backup.
    if (!succeeded(dump))
        throw Failure{toolFailure(QStringLiteral("pg_dump"), dump)};
    writer.finish();
    detail::finishBackupFile(out, partial, target, QStringLiteral("BackupServerDatabase"));
    report(progress, QStringLiteral("备份完成: %1").arg(megabytes(total)));
}

// Feeds the backup's plain data to pg_restore on its standard input.
void runRestore(QProcess& restore, BackupReader& reader, const BackupProgress& progress)
{
    restore.start();
    if (!restore.waitForStarted())
        throw BackupError(QStringLiteral("无法运行 %1: %2").arg(restore.program(), restore.errorString()).toStdString());
    qint64 total = 0;
    qint64 reported = 0;
    try {
        for (;;) {
            const QByteArray chunk = reader.read(kPiece);
            if (chunk.isEmpty())
                break;
            if (restore.state() != QProcess::Running) {
                // It failed early: an encrypted file is read on to tell
                // damage (the tag) from a fault of the tool.
                if (!reader.encrypted())
                    break;
                continue;
            }
            restore.write(chunk);
            // write() only queues the data in memory. Waiting while more than 4 MiB is queued
            // keeps a large backup from piling up when pg_restore is slower than the file; the
            // state test leaves the loop if the tool dies.
            while (restore.bytesToWrite() > 4 * kPiece && restore.state() == QProcess::Running)
                restore.waitForBytesWritten(1000);
            total += chunk.size();
            if (total - reported >= kReportEvery) {
                reported = total;
                report(progress, QStringLiteral("已恢复 %1").arg(megabytes(total)));
            }
        }
    } catch (const BackupError&) {
        // Killed rather than given a normal end of input, so the tool does not go on with a backup
        // known to be bad. It has ended before the exception reaches restoreServer, which drops
        // the new database.
        restore.kill();
        restore.waitForFinished(-1);
        throw;
    }
    // pg_restore waits for more data until its input is closed. There is no time limit on the end,
    // since work such as building indexes can go on long after the last byte.
    restore.closeWriteChannel();
    restore.waitForFinished(-1);
    if (!succeeded(restore))
        throw BackupError(toolFailure(QStringLiteral("pg_restore"), restore).toStdString());
}

void renameDatabase(db::Connection& admin, const QString& from, const QString& to)
{
    const db::Dialect& d = admin.dialect();
    admin.execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(d.quoteIdentifier(from), d.quoteIdentifier(to)));
}

void dropDatabase(db::Connection& admin, const QString& database)
{
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail; IF EXISTS lets a missing database pass.
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(admin.dialect().quoteIdentifier(database)));
}

void allowConnections(db::Connection& admin, const QString& database, bool allow)
{
    admin.execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                      .arg(admin.dialect().quoteIdentifier(database), allow ? QStringLiteral("true") : QStringLiteral("false")));
}

// Puts `fresh` in the place of `database`: no new sessions, the others
// ended, the names swapped; the replaced database is dropped. On failure the
// current database keeps its name and takes sessions again.
void swapIn(db::Connection& admin, const QString& database, const QString& fresh)
{
    const bool exists =
        admin.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {database}).toInt() > 0;
    if (!exists) {
        renameDatabase(admin, fresh, database);
        return;
    }
    // The restored database belongs to whoever owned the one it replaces
    // (CREATE DATABASE made it the restoring administrator's).
    const QString owner = admin.scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = ?"),
                                       {database})
                              .toString();
    const db::Dialect& d = admin.dialect();
    // Done before the current database is touched, so a failure here needs no undoing.
    admin.execute(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(d.quoteIdentifier(fresh), d.quoteIdentifier(owner)));
    const QString old = derivedName(database, QStringLiteral("old"));
    // New sessions are barred before the running ones are ended; otherwise clients could reconnect
    // in between and block the rename. The setting belongs to the database, so it goes along to
    // the name in old, while fresh stays open.
    allowConnections(admin, database, false);
    // A session ends shortly after it is told to: a rename that still
    // finds one is tried again.
    constexpr int kAttempts = 10;
    for (int attempt = 1;; ++attempt) {
        admin.query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE datname = ? AND pid <> pg_backend_pid()"),
                    {database});
        try {
            renameDatabase(admin, database, old);
            break;
        } catch (const db::SqlError&) {
            if (attempt == kAttempts) {
                allowConnections(admin, database, true);
                throw;
            }
            // The waits grow from 200 to 1800 ms, nine of them, about 9 seconds in all before the
            // tenth failure is passed on.
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
    }
    try {
        renameDatabase(admin, fresh, database);
    } catch (const db::SqlError&) {
        renameDatabase(admin, old, database);
        allowConnections(admin, database, true);
        throw;
    }
    try {
        dropDatabase(admin, old);
    } catch (const db::DbError& e) {
        // The restore stands; the replaced copy only takes room.
        WriteErrorLog(QStringLiteral("RestoreServerDatabase"),
                      QStringLiteral("无法删除被替换的数据库 %1: %2").arg(old, e.message()));
    }
}

// Restores into a new database and swaps it in only when pg_restore has succeeded, so the current
// one stays in use and unchanged until swapIn.
void restoreServer(const db::ConnectionParams& server, const QString& file, const QString& password,
                   const BackupProgress& progress)
{
    const QString database = databaseName(server);
    if (database.isEmpty())
        throw BackupError("未指定要恢复的数据库");
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("无法打开备份文件 %1: %2").arg(file, in.errorString()).toStdString());
    report(progress, QStringLiteral("正在检查备份文件"));
    // Built before anything is created on the server: if the reader throws here, there is nothing
    // to clean up there.
    BackupReader reader(in, password);

    db::ConnectionParams maintenance = server;
    // A session cannot rename or drop the database it is connected to, so the administrative work
    // runs from postgres.
    maintenance.database = QStringLiteral("postgres");
    auto admin = openServer(maintenance);
    const QString tool = checkedTool(QStringLiteral("pg_restore"), *admin);

    const QString fresh = derivedName(database, QStringLiteral("restore"));
    report(progress, QStringLiteral("正在建立数据库 %1").arg(fresh));
    // template0 holds no local additions, which template1 may have and which could clash with the
    // objects being restored.
    admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(admin->dialect().quoteIdentifier(fresh)));
    try {
        QProcess restore;
        // --no-owner leaves the objects to the connecting user instead of the owners named in the
        // archive; --exit-on-error stops at the first error, where pg_restore would otherwise go
        // on past what failed.
        prepareTool(restore, tool, server, fresh,
                    {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error")});
        report(progress, QStringLiteral("正在恢复数据"));
        runRestore(restore, reader, progress);
        report(progress, QStringLiteral("正在替换数据库 %1").arg(database));
        swapIn(*admin, database, fresh);
    } catch (...) {
        // An error while dropping is only logged, so the exception that ended the restore is the
        // one rethrown.
        try {
            dropDatabase(*admin, fresh);
        } catch (const db::DbError& e) {
            WriteErrorLog(QStringLiteral("RestoreServerDatabase"), e.message());
        }
        throw;
    }
    report(progress, QStringLiteral("恢复完成"));
}

} // namespace

QString ToolVersionMismatchText(const QString& tool, int toolMajor, int serverMajor)
{
    return QStringLiteral("备份程序 %1 的主版本 %2 与服务器的主版本 %3 不一致,请安装与服务器相同版本的 PostgreSQL 客户端程序")
        .arg(tool)
        .arg(toolMajor)
        .arg(serverMajor);
}

void SetServerToolFolder(const QString& folder)
{
    toolFolder() = folder;
}

void BackupServerDatabase(const db::ConnectionParams& server, const QString& file, const QString& password,
                          const BackupProgress& progress)
{
    detail::runLogged(QStringLiteral("BackupServerDatabase"), [&] { backupServer(server, file, password, progress); });
}

void RestoreServerDatabase(const db::ConnectionParams& server, const QString& file, const QString& password,
                           const BackupProgress& progress)
{
    detail::runLogged(QStringLiteral("RestoreServerDatabase"), [&] { restoreServer(server, file, password, progress); });
}

bool IsServerAdministrator(db::Connection& connection)
{
    // pg_roles belongs to the server kind, so other kinds are answered without a query.
    if (connection.kind() != db::Kind::Server)
        return false;
    return connection.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool();
}

} // namespace kx::maintenance
