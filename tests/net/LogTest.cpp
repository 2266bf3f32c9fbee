/*
 * Drives the log functions and compares what they leave on disk, byte for byte apart from the
 * timestamp, which is matched by a pattern and cut off first. Folder, settings period, clock and
 * open logs are shared by the whole process, so the fixture sets them up before a test and closes
 * the logs after it. A log looks at its old file and its settings when it is created, which is why
 * tests call CloseAllLogs before they put a new file in place. The first entry after that call
 * creates the log again.
 */
#include "net/Log.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace kx::net;
using namespace std::chrono_literals;

namespace {



// The match covers 25 characters: ten of date, a space, eight of time, four for the colon and
// milliseconds, and the two closing spaces. What is left therefore begins with "ID:".
const QRegularExpression kStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}  "));

// Strips and checks the leading timestamp of one entry.
QString withoutStamp(const QString& line)
{
    const auto m = kStamp.match(line);
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    // Without a match the captured length is 0, so the line comes back whole and the caller's
    // comparison fails as well.
    return line.mid(m.capturedLength());
}

class LogFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Logs left open by other code in the process would keep their old folder, so they are
        // closed before the folder changes.
        CloseAllLogs();
        SetLogFolder(dir.path());
        // Undoes a shorter period set by another test, such as the 50 ms used for the write
        // switch.
        SetLogConfigPeriod(TCheckLogConfig::kDefaultPeriod);
    }
    // Runs before the fixture's members are destroyed, so no log is open when dir goes away.
    void TearDown() override { CloseAllLogs(); }
    kx::test::TempDir dir;
};

} // namespace

TEST(LogLine, FormatsEntriesToTheByte)
{
    const QString boom = QStringLiteral("连接超时");
    struct Case {
        const char* name;
        // Null gives the fixed trace label; otherwise the pointed-to text follows the exception
        // label in the same position.
        const QString* exception;
        QString text;
        QString expected;
    } cases[] = {
        {"trace", nullptr, QStringLiteral("开始"),
         QStringLiteral("ID:42 提示:跟踪调试 模块:Net 单元:uSock 方法:TSock.Send 位置:开始\r\n")},
        {"exception", &boom, QStringLiteral("x"),
         QStringLiteral("ID:42 异常:连接超时 模块:Net 单元:uSock 方法:TSock.Send 位置:x\r\n")},
        {"text with its own line ends", nullptr, QStringLiteral("a\r\nb"),
         QStringLiteral("ID:42 提示:跟踪调试 模块:Net 单元:uSock 方法:TSock.Send 位置:a\r\nb\r\n")},
        {"empty parts", nullptr, QString(), QStringLiteral("ID:42 提示:跟踪调试 模块:Net 单元:uSock 方法:TSock.Send 位置:\r\n")},
    };
    for (const Case& c : cases) {
        // The arguments are not in output order: the ID is passed fourth but printed first, and
        // the text is passed before the method but printed last.
        const QString line = TBaseLog::FormatLine(c.exception, QStringLiteral("Net"), QStringLiteral("uSock"),
                                                  QStringLiteral("42"), c.text, QStringLiteral("TSock.Send"));
        EXPECT_EQ(withoutStamp(line), c.expected) << c.name;
    }
}

TEST_F(LogFunctions, EachFunctionWritesItsOwnUtf8File)
{
    const std::runtime_error e("坏了");
    // Each call has its own ID and text, so an entry that lands in another function's file is
    // noticed.
    HttpLog(nullptr, "M", "U", "1", QStringLiteral("甲"), "F");
    NetworkLibLog(nullptr, "M", "U", "2", "b", "F");
    NetworkLog(&e, "M", "U", "3", "c", "F");
    TaoBaoLog(nullptr, "M", "U", "4", "d", "F");
    struct Case {
        const char* file;
        QString rest;
    } cases[] = {
        {"HTTP.log", QStringLiteral("ID:1 提示:跟踪调试 模块:M 单元:U 方法:F 位置:甲\r\n")},
        {"NetworkLib.log", QStringLiteral("ID:2 提示:跟踪调试 模块:M 单元:U 方法:F 位置:b\r\n")},
        {"Network.log", QStringLiteral("ID:3 异常:坏了 模块:M 单元:U 方法:F 位置:c\r\n")},
        {"TaoBaoAPI.log", QStringLiteral("ID:4 提示:跟踪调试 模块:M 单元:U 方法:F 位置:d\r\n")},
    };
    // The whole file is compared, so a second entry in it would fail too.
    for (const Case& c : cases)
        EXPECT_EQ(withoutStamp(QString::fromUtf8(kx::test::readBytes(dir.file(c.file)))), c.rest) << c.file;
}

TEST_F(LogFunctions, RestartAppendsBelowEarlierEntriesAndFolderIsCreated)
{
    const QString folder = dir.file("prog/sub");
    SetLogFolder(folder);
    NetworkLog(nullptr, "M", "U", "1", "first", "F");
    // Forces the next call to create the log anew on a file that already has an entry.
    CloseAllLogs(); // program exit
    NetworkLog(nullptr, "M", "U", "1", "second", "F");
    const QList<QByteArray> lines = kx::test::readBytes(folder + "/Network.log").split('\n');
    ASSERT_EQ(lines.size(), 3); // two entries and the empty rest after the last LF
    // Splitting at LF leaves the CR on each entry, hence the "\r" in the expected ending.
    EXPECT_TRUE(lines[0].endsWith("位置:first\r"));
    EXPECT_TRUE(lines[1].endsWith("位置:second\r"));
}

TEST_F(LogFunctions, OversizedLogIsReplacedOnceAtCreation)
{
    const QString path = dir.file("Network.log");
    struct Case {
        const char* name;
        qint64 size;
        bool replaced;
    } cases[] = {
        {"25 MB", 25 * 1024 * 1024, true},
        {"one byte over", TBaseLog::kSizeLimit + 1, true},
        {"exactly the limit", TBaseLog::kSizeLimit, false},
    };
    for (const Case& c : cases) {
        // The size counts only at creation; a log still open from the previous case would not look
        // at the new file.
        CloseAllLogs();
        EXPECT_TRUE(kx::test::writeBytes(path, QByteArray(c.size, 'x')));
        NetworkLog(nullptr, "M", "U", "7", "new", "F");
        const QByteArray bytes = kx::test::readBytes(path);
        if (c.replaced) {
            EXPECT_TRUE(kStamp.match(QString::fromUtf8(bytes)).hasMatch()) << c.name;
            EXPECT_TRUE(bytes.endsWith("位置:new\r\n")) << c.name;
            // The new entry alone takes 89 bytes in UTF-8, so the bound leaves no room for remains
            // of the old content.
            EXPECT_LT(bytes.size(), 200) << c.name;
        } else {
            // Compared inside EXPECT_TRUE so that a failure does not print megabytes of filler.
            EXPECT_TRUE(bytes.left(c.size) == QByteArray(c.size, 'x')) << c.name;
            EXPECT_TRUE(bytes.endsWith("位置:new\r\n")) << c.name;
        }
    }
    // Growing past the limit during a run does not delete it again.
    CloseAllLogs();
    EXPECT_TRUE(kx::test::writeBytes(path, QByteArray()));
    NetworkLog(nullptr, "M", "U", "7", "a", "F");
    { QFile f(path); ASSERT_TRUE(f.open(QIODevice::Append)); f.write(QByteArray(TBaseLog::kSizeLimit, 'y')); }
    // The file now holds one entry plus kSizeLimit bytes, yet this log was created while the file
    // was empty.
    NetworkLog(nullptr, "M", "U", "7", "b", "F");
    EXPECT_GT(QFileInfo(path).size(), TBaseLog::kSizeLimit);
}

// On a clock the test steps: the switch is read again exactly when a period
// has passed since the last read, not a millisecond earlier.
TEST_F(LogFunctions, WriteSwitchTakesEffectOnceARefreshPeriodHasPassed)
{
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    LogClock previous = SetLogClock([&now] { return now; });
    // The installed clock refers to the local variable now, so it must be replaced before this
    // function returns, on a failed assertion as well.
    auto restore = qScopeGuard([&previous] { SetLogClock(std::move(previous)); });
    SetLogConfigPeriod(50ms);
    const QString log = dir.file("HTTP.log");
    // Creates the log while no settings file exists, which starts the first period with writing
    // on.
    HttpLog(nullptr, "M", "U", "1", "before", "F");
    EXPECT_TRUE(kx::test::writeBytes(log + ".ini", "[Config]\r\nIsWriteLog=0\r\n"));
    now += 49ms;
    HttpLog(nullptr, "M", "U", "1", "early", "F");
    EXPECT_TRUE(kx::test::readBytes(log).contains("early")) << "read again before its period";
    // 49 + 1 = 50 ms since creation, exactly one period.
    now += 1ms;
    HttpLog(nullptr, "M", "U", "1", "after", "F");
    EXPECT_FALSE(kx::test::readBytes(log).contains("after"));

    // The next period counts from that read.
    EXPECT_TRUE(kx::test::writeBytes(log + ".ini", "[Config]\r\nIsWriteLog=1\r\n"));
    // Stands at 99 ms from the start but only 49 ms after the last read, so the switch stays off
    // until the next millisecond.
    now += 49ms;
    HttpLog(nullptr, "M", "U", "1", "still off", "F");
    EXPECT_FALSE(kx::test::readBytes(log).contains("still off"));
    now += 1ms;
    HttpLog(nullptr, "M", "U", "1", "again", "F");
    EXPECT_TRUE(kx::test::readBytes(log).contains("again"));
}

TEST_F(LogFunctions, SettingsAtCreation)
{
    struct Case {
        const char* name;
        QByteArray ini; // empty: no settings file
        bool written;
        bool toStderr;
    } cases[] = {
        {"no settings file", {}, true, false},
        {"write off", "[Config]\nIsWriteLog=0\n", false, false},
        {"write off spelled false", "[Config]\nIsWriteLog=False\n", false, false},
        {"debugger output on", "[Config]\nIsOutputLog=1\n", true, true},
        {"other section ignored", "[Other]\nIsWriteLog=0\n", true, false},
        {"saved with a byte-order mark", "\xEF\xBB\xBF[Config]\r\nIsWriteLog=0\r\n", false, false},
    };
    for (const Case& c : cases) {
        CloseAllLogs();
        const QString log = dir.file("TaoBaoAPI.log");
        QFile::remove(log);
        QFile::remove(log + ".ini");
        if (!c.ini.isEmpty()) {
            EXPECT_TRUE(kx::test::writeBytes(log + ".ini", c.ini));
        }
        ::testing::internal::CaptureStderr();
        TaoBaoLog(nullptr, "M", "U", "9", "entry", "F");
        const std::string err = ::testing::internal::GetCapturedStderr();
        // With writing off the entry has to be absent; whether a file exists is not asked.
        EXPECT_EQ(kx::test::readBytes(log).contains("位置:entry\r\n"), c.written) << c.name;
        EXPECT_EQ(err.find("位置:entry\r\n") != std::string::npos, c.toStderr) << c.name;
    }
}

TEST_F(LogFunctions, ConcurrentWritersNeverInterleaveInsideALine)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 300;
    // Each of the 500 characters takes three bytes in UTF-8, so an entry exceeds 1500 bytes and a
    // torn write shows easily.
    const QString payload(500, u'汉');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < kEntries; ++i)
                NetworkLog(nullptr, "M", "U", QString::number(t), payload + QString::number(i), "F");
        });
    for (auto& th : threads) th.join();

    const QString text = QString::fromUtf8(kx::test::readBytes(dir.file("Network.log")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with a line end, so the last piece is empty; taking it off leaves 8 * 300 =
    // 2400 entries.
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), kThreads * kEntries);
    // The ID range 0 to 7 goes with kThreads and the run of 500 with payload; change them
    // together.
    const QRegularExpression whole(QStringLiteral("^ID:[0-7] 提示:跟踪调试 模块:M 单元:U 方法:F 位置:汉{500}\\d+$"));
    for (const QString& line : lines) ASSERT_TRUE(whole.match(withoutStamp(line)).hasMatch()) << line.left(80).toStdString();
}
