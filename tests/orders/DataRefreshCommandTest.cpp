// "Kaixun --refresh" run as its own process on a program folder of its own,
// on both kinds: it refreshes what the settings file names, reports its
// result in the exit code, and a process killed midway leaves the database
// whole with every derived value as before.

#include "DerivedColumns.h"
#include "bench/DataGenerator.h"
#include "orders/DataRefresh.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kx::test {
namespace {

class DataRefreshCommandTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The program finds its settings beside its executable: a copy of
        // it in a folder of the test's own, with the real library folder.
        const QFileInfo program(QStringLiteral(KX_KAIXUN_EXECUTABLE));
        ASSERT_TRUE(QFile::copy(program.absoluteFilePath(), programDir_.file(QStringLiteral("Kaixun"))));
        ASSERT_TRUE(QFile::link(program.absolutePath() + QStringLiteral("/dll"), programDir_.file(QStringLiteral("dll"))));
        writeDatabaseSettings(programDir_.file(QStringLiteral("Kaixun.INI")), database());
        bench::generateData(conn(), {.staff = 12, .topStaff = 2, .customers = 40, .products = 15, .suppliers = 3,
                                     .salesOrders = 80, .linesPerOrder = 3, .receiptsPerOrder = 2,
                                     .purchaseOrders = 20, .days = 20, .seed = 7});
        scribble(conn());
    }

    // Starts the program with `arguments`; `pauseMs` makes it wait after each progress report.
    void start(QProcess& process, const QStringList& arguments, int pauseMs = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (pauseMs > 0)
            env.insert(QStringLiteral("KX_REFRESH_TEST_PAUSE_MS"), QString::number(pauseMs));
        process.setProcessEnvironment(env);
        process.start(programDir_.file(QStringLiteral("Kaixun")), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Reads the program's output until `line` appears; false when it ended first.
    static bool waitForLine(QProcess& process, const char* line, QString& out)
    {
        while (!out.contains(QString::fromUtf8(line)) && process.state() == QProcess::Running) {
            process.waitForReadyRead(5000);
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        return out.contains(QString::fromUtf8(line));
    }

    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    Run run(const QStringList& arguments)
    {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    TempDir programDir_;
};

TEST_P(DataRefreshCommandTest, RefreshesWhatTheSettingsName)
{
    const Run r = run({QStringLiteral("--refresh")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* line : {"员工档案: OK", "订单: OK", "采购: OK", "进度 100%", "处理完毕!"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();

    // Everything is in place: a refresh here finds nothing to change.
    const QStringList after = derivedColumns(conn());
    EXPECT_EQ(orders::runDataRefresh(conn(), {.staff = true, .orders = true, .purchases = true}).outcome,
              orders::DataRefreshOutcome::Done);
    EXPECT_EQ(derivedColumns(conn()), after);
}

TEST_P(DataRefreshCommandTest, ExitCodesTellTheOutcome)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* says; // on standard output for 0, on standard error otherwise
    };
    const Case cases[] = {
        {{"--help"}, 0, "--refresh"},
        {{"--refresh", "--bogus"}, 2, "--bogus"},
        {{"--refresh", "--staff", "--levels", "x"}, 2, "请输入有效的数字!"},
        {{"--refresh", "--levels", "0"}, 3, "所输入的层级过少或员工档案录入时存在级别循环"},
    };
    const QStringList before = derivedColumns(conn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Run r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? r.out : r.err).contains(QString::fromUtf8(c.says)));
    }
    // Only the level count that ran cleared the chains; no other part ran.
    const QStringList after = derivedColumns(conn());
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!before[i].startsWith(QLatin1String("StaffFile")) && !before[i].startsWith(QLatin1String("CustomerFile"))) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
}

// Killed while a part has written but not committed: the database opens
// whole and every derived value is as before the run.
TEST_P(DataRefreshCommandTest, KilledMidwayLeavesThePreviousValues)
{
    struct Case {
        QStringList arguments;
        const char* killAfter; // a progress line printed after the part's writes
    };
    const Case cases[] = {
        {{"--refresh", "--staff"}, "进度 90%"},   // staff and customer chains written
        {{"--refresh", "--orders"}, "进度 48%"},  // order totals and cost shares written
    };
    const QStringList before = derivedColumns(conn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        start(process, c.arguments, 700);
        QString out;
        ASSERT_TRUE(waitForLine(process, c.killAfter, out)) << out.toStdString();
        process.kill(); // SIGKILL
        process.waitForFinished();
        EXPECT_FALSE(out.contains(QStringLiteral(": OK")));

        std::unique_ptr<db::Connection> reopened = db::openConnection(database().params());
        if (GetParam() == db::Kind::Embedded) {
            EXPECT_EQ(db::value::toText(reopened->scalar(QStringLiteral("PRAGMA integrity_check"))),
                      QStringLiteral("ok"));
        }
        EXPECT_EQ(derivedColumns(*reopened), before);
    }
}

// While one process refreshes, another one's refresh is refused with a
// message (on the embedded kind once the lock wait is over).
TEST_P(DataRefreshCommandTest, ASecondProcessIsRefusedWhileOneRuns)
{
    QProcess first;
    start(first, {QStringLiteral("--refresh"), QStringLiteral("--staff")}, 6000);
    QString out;
    ASSERT_TRUE(waitForLine(first, "进度 20%", out)) << out.toStdString();
    const Run second = run({QStringLiteral("--refresh"), QStringLiteral("--orders")});
    EXPECT_EQ(second.exitCode, 4);
    EXPECT_TRUE(second.err.contains(QStringLiteral("另一个数据刷新正在进行,请稍后再试!"))) << second.err.toStdString();
    EXPECT_FALSE(second.out.contains(QStringLiteral(": OK")));
    first.kill();
    first.waitForFinished();
}

KX_INSTANTIATE_BOTH_KINDS(DataRefreshCommandTest);

} // namespace
} // namespace kx::test
