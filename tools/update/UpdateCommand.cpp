/*
 * Replaces the installed program with the newest build stored in the server database. runUpdate
 * sets up the session folders and calls upgrade, which fetches the build into a scratch folder,
 * compares its ELF header with that of the running updater, runs it once, waits for the old
 * program to end and then swaps the file. A step that fails throws, and runUpdate turns the
 * exception into a log entry, a message and exit code 1. The installed program stays untouched
 * until every check has passed. The session and the main connection are shared by all steps.
 */
#include "UpdateCommand.h"

#include "data/AttachmentStore.h"
#include "data/CommonRoutines.h"
#include "data/ConfigLogic.h"
#include "data/Session.h"
#include "maintenance/EmbeddedFile.h"
#include "maintenance/VersionCheck.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>
#include <unistd.h>

namespace kx::tools {
namespace {

const QString ProgramName = QStringLiteral("Kaixun");

// A step that failed, with the reason the user reads.
struct Failure : std::runtime_error {
    // The text is held as UTF-8, which is how runUpdate decodes what(), so Chinese reasons survive
    // the trip.
    explicit Failure(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// Bytes 02 00 read as 2 in a little-endian header, and 00 02 read as 2 in a big-endian one. The
// caller must have checked that the header reaches offset + 1.
quint16 readHalf(const QByteArray& header, int offset)
{
    const auto lo = static_cast<quint8>(header[offset]);
    const auto hi = static_cast<quint8>(header[offset + 1]);
    // EI_DATA: 1 little-endian, 2 big-endian.
    return header[5] == 2 ? quint16(lo << 8 | hi) : quint16(hi << 8 | lo);
}

// Twenty bytes reach just past the type at offset 16 and the machine at 18. A file that cannot be
// read gives an empty array, which sameMachineExecutable refuses.
QByteArray elfHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(20);
}

// Leaves the shared main connection open for upgrade, which closes it after the download. Whatever
// standard exception the opening raises is rethrown as a Failure carrying its text.
void connectToDatabase()
{
    const Session& s = session();
    if (!QFileInfo::exists(s.settingsPath))
        throw Failure(QStringLiteral("没有找到配置文件 %1").arg(s.settingsPath));
    const db::ConfigFields fields = db::readConfigFields(s.settingsPath);
    // Program copies are distributed through a shared server database only.
    if (fields.embedded)
        throw Failure(QStringLiteral("本地数据库不提供程序升级,只有服务器数据库保存新版本程序"));
    try {
        db::openCheckedConnection(db::mainConnection(), db::configConnectionParams(fields, s.AppDir));
    } catch (const std::exception& e) {
        throw Failure(QStringLiteral("与数据库连接未成功: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The new build answers `--version` with the code it was stored under; one
// that does not start here (a missing library, another machine) or answers
// otherwise is not installed. It finds Boxlet in the program folder's dll/.
void checkRuns(const QString& program, const QString& expected)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString libraries = session().AppDir + QStringLiteral("dll");
    const QString current = env.value(QStringLiteral("LD_LIBRARY_PATH"));
    // The program's own folder goes first, so its libraries win over others of the same name; an
    // existing search path is kept behind it.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), current.isEmpty() ? libraries : libraries + QLatin1Char(':') + current);
    // Lets Qt start without a display, so the check also works from a console session.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForStarted(10000))
        throw Failure(QStringLiteral("新版本程序无法启动: %1").arg(process.errorString()));
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Reaps the killed process before the QProcess is destroyed and the scratch folder is
        // removed.
        process.waitForFinished(1000);
        throw Failure(QStringLiteral("新版本程序在10秒内没有回答版本号"));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Failure(QStringLiteral("新版本程序无法运行(退出码 %1)").arg(process.exitCode()));
    // Trimmed because the answer normally ends in a newline, which would make the comparison below
    // fail.
    const QString answer = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (answer != expected)
        throw Failure(QStringLiteral("新版本程序的版本号为\"%1\",与服务器上登记的\"%2\"不符").arg(answer, expected));
}

// Waits until no process runs the installed program: its file must not be
// replaced under the old program, which the user may still be closing.
void waitForProgramEnd(const QString& installed, int seconds)
{
    // The links under /proc hold resolved paths, so the target must be resolved too, or a program
    // folder reached through a symbolic link would never match. The result is empty when no
    // program is installed yet, and then there is nothing to wait for.
    const QString target = QFileInfo(installed).canonicalFilePath();
    if (target.isEmpty())
        return;
    const auto running = [&] {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pid : pids) {
            bool number = false;
            pid.toLongLong(&number);
            if (number && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == target)
                return true;
        }
        return false;
    };
    const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    // The processes are looked at before the deadline, so a wait of 0 seconds still makes one
    // check and succeeds if the program has already ended.
    while (running()) {
        if (deadline.hasExpired())
            throw Failure(QStringLiteral("%1 仍在运行,请先退出程序再升级").arg(installed));
        QThread::msleep(200);
    }
}

// Keeps the installed program as Kaixun.old, then puts the new one in its
// place with one rename: at every moment the folder holds a whole program.
void install(const QString& source, const QString& folder)
{
    const QString installed = folder + ProgramName;
    const QString kept = installed + QStringLiteral(".old");
    try {
        maintenance::detail::FileBeside fresh(QFileInfo(installed), QStringLiteral("new"));
        {
            QFile in(source);
            QFile out(fresh.path());
            if (!in.open(QIODevice::ReadOnly))
                throw Failure(QStringLiteral("无法读取新版本程序 %1").arg(source));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Failure(QStringLiteral("无法在程序目录 %1 中写入: %2").arg(folder, out.errorString()));
            while (!in.atEnd()) {
                const QByteArray piece = in.read(1 << 20);
                // An empty piece before the end of the file means a read error; without this test
                // the loop would never finish.
                if (piece.isEmpty() || out.write(piece) != piece.size())
                    throw Failure(QStringLiteral("无法写入新版本程序: %1").arg(out.errorString()));
            }
            // Buffered bytes may still fail to reach a full disk, and closing the file would not
            // report that here.
            if (!out.flush())
                throw Failure(QStringLiteral("无法写入新版本程序: %1").arg(out.errorString()));
        }
        // Mode 0755: everybody may run the program, its owner alone may replace its content. A
        // newly created file has no execute bits.
        const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (!QFile::setPermissions(fresh.path(), executable))
            throw Failure(QStringLiteral("无法设置 %1 为可执行").arg(fresh.path()));

        if (QFileInfo::exists(installed)) {
            // Neither link nor QFile::copy overwrites an existing file, so the copy kept by the
            // previous upgrade has to go first. On a file system without hard links the copy takes
            // over.
            QFile::remove(kept);
            // A second name for the old file: it stays whole after the rename.
            if (::link(QFile::encodeName(installed).constData(), QFile::encodeName(kept).constData()) != 0
                && !QFile::copy(installed, kept))
                throw Failure(QStringLiteral("无法保留旧版本程序为 %1").arg(kept));
        }
        // A note does not undo the installation: it is logged and the upgrade carries on.
        const QString note = maintenance::detail::putInPlace(fresh, QFileInfo(installed));
        if (!note.isEmpty())
            WriteErrorLog(QStringLiteral("update"), note);
    } catch (const maintenance::detail::Failure& f) {
        // Converts the maintenance code's own Failure type to the one declared above, so runUpdate
        // reports its text like that of any other step.
        throw Failure(f.text);
    }
}

// The order matters: all checks of the new build come before the wait and the swap, so a damaged
// or unsuitable build costs the user nothing. The scratch folder is deleted on return and on every
// exception.
void upgrade(const UpdateOptions& options)
{
    const Session& s = session();
    connectToDatabase();
    const auto stored = maintenance::newestStoredVersion(QStringLiteral("update"));
    if (!stored)
        throw Failure(QStringLiteral("服务器上没有可用的新版本程序"));

    // Nobody else may put a file where the new build is checked and run.
    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("kaixun-update-XXXXXX")));
    if (!scratch.isValid())
        throw Failure(QStringLiteral("无法创建临时文件夹: %1").arg(scratch.errorString()));
    QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before SaveBlobToFile runs, so the session's temporary folder lies inside the scratch
    // folder and goes away with it.
    session().TmpDir = scratch.filePath(QStringLiteral("archive"));
    const QString extractFolder = scratch.filePath(QStringLiteral("new"));
    QString extracted;
    // isFile follows symbolic links, hence the separate test: a link in the archive could
    // otherwise stand for a file outside the scratch folder.
    if (!SaveBlobToFile(db::mainConnection().get(), maintenance::VersionLinkName, stored->code,
                        maintenance::VersionPhotoFlag, extractFolder, &extracted)
        || !QFileInfo(extracted).isFile() || QFileInfo(extracted).isSymLink())
        throw Failure(QStringLiteral("无法取出服务器上的版本 %1 (附件损坏或不是压缩包)").arg(stored->code));
    // The build is on disk now, so the connection is not held open through the trial run and the
    // wait.
    db::mainConnection().close();

    // The running updater serves as the sample of what this machine can execute.
    const QByteArray own = elfHeader(QStringLiteral("/proc/self/exe"));
    if (!sameMachineExecutable(elfHeader(extracted), own))
        throw Failure(QStringLiteral("服务器上的版本 %1 (%2) 不是本机可以运行的程序")
                          .arg(stored->code, stored->fileName));
    // The owner needs the execute bit for the trial run in checkRuns.
    if (!QFile::setPermissions(extracted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw Failure(QStringLiteral("无法设置 %1 为可执行").arg(extracted));
    checkRuns(extracted, stored->code);

    const QString installed = s.AppDir + ProgramName;
    waitForProgramEnd(installed, options.waitSeconds);
    install(extracted, s.AppDir);

    // The new version stays installed when it cannot be started; the run still ends with exit code
    // 1, and the message says both.
    if (options.startNew && !QProcess::startDetached(installed, {}, s.AppDir))
        throw Failure(QStringLiteral("新版本 %1 已安装,但无法启动 %2").arg(stored->code, installed));
}

} // namespace

// Both headers need 20 bytes, the reach of the machine field. A 64-bit file is refused against a
// 32-bit reference, as is one of the other byte order. Object files and core dumps, types 1 and 4,
// are refused as well.
bool sameMachineExecutable(const QByteArray& header, const QByteArray& reference)
{
    const auto isElf = [](const QByteArray& h) { return h.size() >= 20 && h.startsWith("\x7f" "ELF"); };
    if (!isElf(header) || !isElf(reference))
        return false;
    // Class (32/64 bit), byte order, then e_machine in that byte order.
    if (header[4] != reference[4] || header[5] != reference[5])
        return false;
    const quint16 type = readHalf(header, 16);
    // Position-independent programs carry the shared object type, so both values must be accepted.
    constexpr quint16 Executable = 2, SharedObject = 3;
    return (type == Executable || type == SharedObject) && readHalf(header, 18) == readHalf(reference, 18);
}

int runUpdate(const UpdateOptions& options, QString* message)
{
    // The trailing slash is needed because the program name is appended directly.
    const QString folder = QDir(options.programDir).absolutePath() + QLatin1Char('/');
    // The settings file and the error log are those of the program beside.
    computeFolders(folder + ProgramName);
    try {
        upgrade(options);
        db::mainConnection().close();
        return 0;
    } catch (const std::exception& e) {
        // An exception can leave upgrade before its own close, so the connection is closed here as
        // well.
        db::mainConnection().close();
        const QString reason = QString::fromUtf8(e.what());
        WriteErrorLog(QStringLiteral("update"), reason);
        if (message)
            *message = reason;
        return 1;
    }
}

} // namespace kx::tools
