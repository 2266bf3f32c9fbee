#include "net/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kx::net {

namespace {

// "1", "true", "yes" and any other non-zero number are on; "0", "false",
// "no" are off; anything else keeps the default, as the Windows edition's
// settings files were read.
bool parseBool(const QString& value, bool fallback)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes")) return true;
    if (v == QLatin1String("false") || v == QLatin1String("no")) return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n != 0 : fallback;
}

// Keys of section "Config", names without regard to case (the files are
// often edited by hand).
std::map<QString, QString> readConfigSection(const QString& path)
{
    std::map<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return keys;
    bool inConfig = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inConfig = line.mid(1, line.size() - 2).trimmed().compare(u"Config", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inConfig && eq > 0) keys[line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
    }
    return keys;
}

struct Registry {
    std::mutex lock;
    QString folder;
    std::chrono::milliseconds period = TCheckLogConfig::kDefaultPeriod;
    // Shared so a writer in use outlives CloseAllLogs until its entry is done.
    std::map<QString, std::shared_ptr<TBaseLog>> logs;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Its own lock: the clock is read while a writer's lock or the registry's
// lock is held.
struct Clock {
    std::mutex lock;
    LogClock now;
};

Clock& logClock()
{
    static Clock c;
    return c;
}

std::chrono::steady_clock::time_point now()
{
    Clock& c = logClock();
    std::lock_guard guard(c.lock);
    return c.now ? c.now() : std::chrono::steady_clock::now();
}

// The folder set for the logs, else the executable's (caller holds r.lock).
QString folderOf(const Registry& r)
{
    return r.folder.isEmpty() ? QCoreApplication::applicationDirPath() : r.folder;
}

// Creation is serialised so each file has exactly one writer.
std::shared_ptr<TBaseLog> logFor(const QString& fileName)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto& slot = r.logs[fileName];
    if (!slot) slot = std::make_shared<TBaseLog>(fileName, folderOf(r), r.period);
    return slot;
}

void writeTo(const QString& fileName, const std::exception* e, const QString& module,
             const QString& unit, const QString& id, const QString& text, const QString& method)
{
    const QString message = e ? QString::fromUtf8(e->what()) : QString();
    logFor(fileName)->WriteLog(e ? &message : nullptr, module, unit, id, text, method);
}

} // namespace

TCheckLogConfig::TCheckLogConfig(TBaseLog* log, std::chrono::milliseconds period)
    : FLog(log), FPeriod(period)
{
    ReadConfig();
}

void TCheckLogConfig::ReadConfig()
{
    FLastRead = now();
    const QString path = FLog->FFileName + QStringLiteral(".ini");
    if (!QFileInfo::exists(path)) return; // no file: the switches stay as they are
    const auto keys = readConfigSection(path);
    auto get = [&](const char* key, bool fallback) {
        const auto it = keys.find(QString::fromLatin1(key).toLower());
        return it == keys.end() ? fallback : parseBool(it->second, fallback);
    };
    FLog->SetSwitches(get("IsWriteLog", true), get("IsOutputLog", false));
}

void TCheckLogConfig::RefreshIfDue()
{
    if (now() - FLastRead >= FPeriod) ReadConfig();
}

TBaseLog::TBaseLog(const QString& fileName, const QString& folder, std::chrono::milliseconds configPeriod)
{
    QDir().mkpath(folder);
    FFileName = QDir(folder).filePath(fileName);
    QFileInfo info(FFileName);
    // Checked once per process only: a file may grow past the limit during a run.
    if (info.exists() && info.size() > FMaxSize) QFile::remove(FFileName);
    FConfig = new TCheckLogConfig(this, configPeriod);
    OpenFile();
}

TBaseLog::~TBaseLog()
{
    CloseFile();
    delete FConfig;
}

QString TBaseLog::FormatLine(const QString* exceptionMessage, const QString& module, const QString& unit,
                             const QString& id, const QString& text, const QString& method)
{
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
    line += QStringLiteral("  ID:") + id;
    if (exceptionMessage)
        line += QStringLiteral(" 异常:") + *exceptionMessage;
    else
        line += QStringLiteral(" 提示:跟踪调试");
    line += QStringLiteral(" 模块:") + module + QStringLiteral(" 单元:") + unit + QStringLiteral(" 方法:") + method
            + QStringLiteral(" 位置:") + text + QStringLiteral("\r\n");
    return line;
}

void TBaseLog::WriteLog(const QString* exceptionMessage, const QString& module, const QString& unit,
                        const QString& id, const QString& text, const QString& method)
{
    Output(FormatLine(exceptionMessage, module, unit, id, text, method).toUtf8());
}

bool TBaseLog::IsWriteLog() const
{
    std::lock_guard guard(FLock);
    return FIsWriteLog;
}

bool TBaseLog::IsOutputLog() const
{
    std::lock_guard guard(FLock);
    return FIsOutputLog;
}

void TBaseLog::SetSwitches(bool writeLog, bool outputLog)
{
    // Called from the constructor (lock not needed yet) and from Output (lock held).
    FIsWriteLog = writeLog;
    FIsOutputLog = outputLog;
}

void TBaseLog::Output(const QByteArray& line)
{
    std::lock_guard guard(FLock);
    FConfig->RefreshIfDue();
    if (FIsWriteLog && OpenFile()) {
        // One write call per entry; O_APPEND keeps other processes' lines whole too.
        ssize_t n;
        do {
            n = ::write(FHandle, line.constData(), static_cast<size_t>(line.size()));
        } while (n < 0 && errno == EINTR);
    }
    if (FIsOutputLog) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
}

bool TBaseLog::OpenFile()
{
    const QByteArray path = QFile::encodeName(FFileName);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (FHandle >= 0) return true;
        FHandle = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        return FHandle >= 0;
    }
    // The file went away (or never was): start a new one.
    CloseFile();
    FHandle = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return FHandle >= 0;
}

void TBaseLog::CloseFile()
{
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
}

void SetLogFolder(const QString& folder)
{
    std::lock_guard guard(registry().lock);
    registry().folder = folder;
}

QString LogFolder()
{
    std::lock_guard guard(registry().lock);
    return folderOf(registry());
}

void SetLogConfigPeriod(std::chrono::milliseconds period)
{
    std::lock_guard guard(registry().lock);
    registry().period = period;
}

LogClock SetLogClock(LogClock clock)
{
    Clock& c = logClock();
    std::lock_guard guard(c.lock);
    return std::exchange(c.now, std::move(clock));
}

void CloseAllLogs()
{
    std::lock_guard guard(registry().lock);
    registry().logs.clear();
}

void HttpLog(const std::exception* e, const QString& module, const QString& unit, const QString& id,
             const QString& text, const QString& method)
{
    writeTo(QStringLiteral("HTTP.log"), e, module, unit, id, text, method);
}

void NetworkLibLog(const std::exception* e, const QString& module, const QString& unit, const QString& id,
                   const QString& text, const QString& method)
{
    writeTo(QStringLiteral("NetworkLib.log"), e, module, unit, id, text, method);
}

void NetworkLog(const std::exception* e, const QString& module, const QString& unit, const QString& id,
                const QString& text, const QString& method)
{
    writeTo(QStringLiteral("Network.log"), e, module, unit, id, text, method);
}

void TaoBaoLog(const std::exception* e, const QString& module, const QString& unit, const QString& id,
               const QString& text, const QString& method)
{
    writeTo(QStringLiteral("TaoBaoAPI.log"), e, module, unit, id, text, method);
}

} // namespace kx::net
