/*
 * Runs a database backup or restore from the command line and turns the result into an exit code.
 * The arguments are first parsed into a Request; then the settings file gives the connection
 * parameters, whose kind selects the server or the embedded routines. Progress goes to out() and
 * errors to err(). Exceptions derived from std::exception that the database work throws end here
 * as a message and code 1.
 */
#include "app/BackupCommand.h"

#include "app/Console.h"
#include "data/ConfigLogic.h"
#include "data/Session.h"
#include "maintenance/DatabaseBackup.h"

#include <QFileInfo>
#include <QTextStream>

namespace kx::app {

namespace {

// These values are the process exit codes promised in the usage text, so scripts may depend on
// them.
enum ExitCode { Done = 0, Failed = 1, WrongArguments = 2 };

const char* const Usage =
    "\n"
    "用法: Kaixun --backup|--restore FILE [--password P]\n"
    "\n"
    "  --backup FILE   备份数据库(无窗口)到文件 FILE, 使用程序目录中的配置文件所指的数据库\n"
    "  --restore FILE  由备份文件 FILE 恢复数据库(无窗口); 请先关闭所有连接该数据库的程序\n"
    "    --password P  备份密码: 加密备份 / 解密恢复; 不写时不加密. 也可由环境变量\n"
    "                  KX_BACKUP_PASSWORD 给出, 以免密码出现在命令行中\n"
    "\n"
    "退出码: 0 完成, 1 失败(数据库未改变), 2 参数错误\n";

struct Request {
    bool restore = false;
    QString file;
    QString password;
};

// Empty text when the arguments make one request.
QString parse(const QStringList& arguments, Request& request)
{
    bool haveCommand = false;
    bool havePassword = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--backup") || a == QLatin1String("--restore")) {
            // Also refuses the same command given twice.
            if (haveCommand)
                return QStringLiteral("--backup 和 --restore 只能给出一个");
            // A following option does not count as the file name: "--backup --password x" reports
            // the missing file instead of writing to a file called "--password".
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))
                return QStringLiteral("%1 需要文件名").arg(a);
            haveCommand = true;
            request.restore = a == QLatin1String("--restore");
            request.file = arguments[++i];
        } else if (a == QLatin1String("--password") && i + 1 < arguments.size()) {
            // The value is taken as it stands, even if it starts with "--". A trailing --password
            // without a value falls through to the unknown-argument message.
            havePassword = true;
            request.password = arguments[++i];
        } else {
            return QStringLiteral("未知的参数: %1").arg(a);
        }
    }
    if (!haveCommand)
        return QStringLiteral("缺少 --backup 或 --restore");
    // The environment counts only when the option is absent; an explicit empty --password "" means
    // no password even if the variable is set.
    if (!havePassword)
        request.password = qEnvironmentVariable("KX_BACKUP_PASSWORD");
    return {};
}

} // namespace

bool isBackupCommand(const QStringList& arguments)
{
    // Looks only for the option names, at any position; whether the arguments are valid is decided
    // later by parse.
    return arguments.contains(QStringLiteral("--backup")) || arguments.contains(QStringLiteral("--restore"));
}

QString backupCommandUsage()
{
    return QString::fromUtf8(Usage);
}

int runBackupCommand(const QString& executablePath, const QStringList& arguments)
{
    Request request;
    const QString wrong = parse(arguments, request);
    if (!wrong.isEmpty()) {
        err() << wrong << QLatin1Char('\n') << backupCommandUsage();
        return WrongArguments;
    }
    // Checked before any connection is opened. A backup skips this, since its file need not exist
    // yet.
    if (request.restore && !QFileInfo(request.file).isFile()) {
        err() << QStringLiteral("备份文件不存在: %1\n").arg(request.file);
        return Failed;
    }

    computeFolders(executablePath);
    const Session& s = session();
    int code = Done;
    try {
        const db::ConnectionParams params =
            db::configConnectionParams(db::readConfigFields(s.settingsPath), s.AppDir);
        const auto progress = [](const QString& step) {
            // Flushed after each step, so that progress appears at once even when the output goes
            // to a pipe.
            out() << step << QLatin1Char('\n');
            out().flush();
        };
        if (params.kind == db::Kind::Server) {
            // Only the server's administrator may, as in the window.
            bool administrator = false;
            {
                // The inner block closes this connection before the backup or restore starts, so
                // the check leaves no session open on the database.
                const auto connection = db::openConnection(params);
                administrator = maintenance::IsServerAdministrator(*connection);
            }
            if (!administrator) {
                err() << QStringLiteral("只有数据库服务器的管理员(超级用户)才能备份或恢复数据库: "
                                        "请在配置文件中使用管理员的用户名\n");
                return Failed;
            }
            if (request.restore)
                maintenance::RestoreServerDatabase(params, request.file, request.password, progress);
            else
                maintenance::BackupServerDatabase(params, request.file, request.password, progress);
        } else if (request.restore) {
            // Two passwords: params.password comes from the settings and belongs to the database,
            // request.password belongs to the backup file. The administrator check applies to the
            // server kind only.
            maintenance::RestoreEmbeddedDatabase(params.file, params.password, request.file, request.password, progress);
        } else {
            maintenance::BackupEmbeddedDatabase(params.file, params.password, request.file, request.password, progress);
        }
        out() << (request.restore ? QStringLiteral("数据库恢复成功!\n") : QStringLiteral("数据库备份成功!\n"));
    } catch (const db::DbError& e) {
        err() << QStringLiteral("与数据库连接未成功(%1): %2\n").arg(s.settingsPath, e.message());
        code = Failed;
    } catch (const std::exception& e) {
        err() << (request.restore ? QStringLiteral("数据库恢复出错: %1\n") : QStringLiteral("数据库备份出错: %1\n"))
                     .arg(QString::fromUtf8(e.what()));
        code = Failed;
    }
    out().flush();
    err().flush();
    return code;
}

} // namespace kx::app
