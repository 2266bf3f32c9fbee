#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace kx::net {

class TBaseLog;

// Switches a log's file and debugger output from "<log>.ini", section
// "Config". Read at creation and then once per period. The refresh happens
// on the next entry after the period has passed rather than on a timer:
// logs are created on worker threads that have no event loop, and a change
// still takes effect within one period.
class TCheckLogConfig {
public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{60000};

    TCheckLogConfig(TBaseLog* log, std::chrono::milliseconds period);

    // Reads the settings file now, when it exists.
    void ReadConfig();
    // Reads it again when the period has passed since the last read.
    void RefreshIfDue();

private:
    TBaseLog* FLog;
    std::chrono::milliseconds FPeriod;
    std::chrono::steady_clock::time_point FLastRead;
};

// One writer per log file. Entries are whole lines ending in CR LF, each
// written with one write call so lines of different threads never mix.
class TBaseLog {
public:
    static constexpr qint64 kSizeLimit = 20971520; // 0x1400000

    // `folder` is the program folder (created when missing); the size limit is
    // applied here, once per process.
    TBaseLog(const QString& fileName, const QString& folder,
             std::chrono::milliseconds configPeriod = TCheckLogConfig::kDefaultPeriod);
    ~TBaseLog();
    TBaseLog(const TBaseLog&) = delete;
    TBaseLog& operator=(const TBaseLog&) = delete;

    // `exceptionMessage` null: a trace entry (" 提示:跟踪调试").
    void WriteLog(const QString* exceptionMessage, const QString& module, const QString& unit,
                  const QString& id, const QString& text, const QString& method);

    static QString FormatLine(const QString* exceptionMessage, const QString& module,
                              const QString& unit, const QString& id, const QString& text,
                              const QString& method);

    QString FileName() const { return FFileName; }
    bool IsWriteLog() const;
    bool IsOutputLog() const;

private:
    friend class TCheckLogConfig;
    void SetSwitches(bool writeLog, bool outputLog);
    void Output(const QByteArray& line);
    bool OpenFile();
    void CloseFile();

    mutable std::mutex FLock;
    TCheckLogConfig* FConfig = nullptr;
    bool FIsWriteLog = true;
    bool FIsOutputLog = false;
    QString FFileName;
    int FHandle = -1;
    qint64 FMaxSize = kSizeLimit;
};

// The program folder the four logs live in (with or without a trailing "/").
// Defaults to the executable's folder; tests point it at a temporary folder.
void SetLogFolder(const QString& folder);
QString LogFolder();
// Period of the settings refresh for logs created from now on.
void SetLogConfigPeriod(std::chrono::milliseconds period);
// Tests: the clock the settings refresh goes by (the steady clock unless set;
// an empty clock restores it), so a test can step past a period instead of
// sleeping through it. Returns the clock it replaces.
using LogClock = std::function<std::chrono::steady_clock::time_point()>;
LogClock SetLogClock(LogClock clock);
// Frees every log writer (closing its file), as at program exit; the next
// entry creates the writer again.
void CloseAllLogs();

// The four log functions: one writer each, created on first use.
void HttpLog(const std::exception* e, const QString& module, const QString& unit,
             const QString& id, const QString& text, const QString& method);       // HTTP.log
void NetworkLibLog(const std::exception* e, const QString& module, const QString& unit,
                   const QString& id, const QString& text, const QString& method); // NetworkLib.log
void NetworkLog(const std::exception* e, const QString& module, const QString& unit,
                const QString& id, const QString& text, const QString& method);    // Network.log
void TaoBaoLog(const std::exception* e, const QString& module, const QString& unit,
               const QString& id, const QString& text, const QString& method);     // TaoBaoAPI.log

} // namespace kx::net
