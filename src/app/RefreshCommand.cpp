/*
 * Runs the command-line work of the program: backup, help, version and data refresh, each ending
 * in a process exit code. Backup is tested first, then help, then version, so with several on one
 * line the earliest in that order wins. A refresh goes through stages: the options fill one
 * request, the settings file gives the connection, and the refresh reports back through two
 * callbacks while it runs. Results and progress go to out(), errors to err().
 */
#include "app/RefreshCommand.h"

#include "app/BackupCommand.h"

#include "app/Console.h"
#include "data/ConfigLogic.h"
#include "data/ConnectionHolder.h"
#include "data/ProgramVersion.h"
#include "data/Session.h"
#include "orders/DataRefresh.h"

#include <QTextStream>

#include <chrono>
#include <thread>

namespace kx::app {

namespace {

// These numbers are the process exit codes and are also listed in the usage text below, so the two
// must change together.
enum ExitCode { Done = 0, Failed = 1, WrongArguments = 2, TooFewLevels = 3, AnotherRunning = 4 };

const char* const Usage =
    "用法: Kaixun [--refresh [--staff] [--orders] [--purchases] [--levels N]] [--version] [--help]\n"
    "\n"
    "  (无参数)        启动程序窗口\n"
    "  --refresh       刷新数据(无窗口),使用程序目录中的配置文件所指的数据库\n"
    "    --staff       员工档案编辑后: 员工和客户的上级层级\n"
    "    --orders      订单编辑后: 订单收款、费用分摊、客户和员工的统计\n"
    "    --purchases   采购编辑后: 采购付款、供应商统计、产品统计\n"
    "                  (三者都不写时全部刷新)\n"
    "    --levels N    员工最大层级数,默认 10\n"
    "  --version       显示程序版本\n"
    "  --help          显示本说明\n"
    "\n"
    "退出码: 0 完成, 1 数据库错误, 2 参数错误, 3 层级过少或级别循环, 4 另一个数据刷新正在进行\n";

QString partName(orders::RefreshPart part)
{
    // There is no default case, so a compiler can warn when a part is added without a name here.
    switch (part) {
    case orders::RefreshPart::Staff: return QStringLiteral("员工档案");
    case orders::RefreshPart::Orders: return QStringLiteral("订单");
    case orders::RefreshPart::Purchases: return QStringLiteral("采购");
    }
    return {};
}

// Tests stop a run midway: each progress report then waits this long.
std::chrono::milliseconds testPause()
{
    // An unset or non-numeric variable reads as 0, which means no pause.
    return std::chrono::milliseconds(qEnvironmentVariableIntValue("KX_REFRESH_TEST_PAUSE_MS"));
}

} // namespace

// The words count at any position, but the part options alone do not: "Kaixun --staff" without
// --refresh is no headless command and opens the window.
bool isHeadlessCommand(const QStringList& arguments)
{
    return isBackupCommand(arguments) || arguments.contains(QStringLiteral("--refresh"))
        || arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("--version"));
}

int runHeadlessCommand(const QString& executablePath, const QStringList& arguments)
{
    if (isBackupCommand(arguments))
        return runBackupCommand(executablePath, arguments);
    if (arguments.contains(QStringLiteral("--help"))) {
        out() << QString::fromUtf8(Usage) << backupCommandUsage();
        return Done;
    }
    // The upgrade program checks a new build by this answer.
    if (arguments.contains(QStringLiteral("--version"))) {
        out() << programVersion() << QLatin1Char('\n');
        out().flush();
        return Done;
    }
    orders::DataRefreshRequest request;
    // Starts at 1 because entry 0 is the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--refresh"))
            continue;
        if (a == QLatin1String("--staff")) {
            request.staff = true;
        } else if (a == QLatin1String("--orders")) {
            request.orders = true;
        } else if (a == QLatin1String("--purchases")) {
            // A --levels in last place has no value to take, so it falls through to the
            // unknown-argument error. Otherwise ++i consumes the value: in "--levels 5" the loop
            // never sees "5" as an option of its own.
            request.purchases = true;
        } else if (a == QLatin1String("--levels") && i + 1 < arguments.size()) {
            request.maxLevels = arguments[++i];
        } else {
            err() << QStringLiteral("未知的参数: %1\n").arg(a) << QString::fromUtf8(Usage);
            return WrongArguments;
        }
    }
    // Naming no part means all three; this must come before the level check, which depends on the
    // staff part being chosen.
    if (!request.staff && !request.orders && !request.purchases)
        request.staff = request.orders = request.purchases = true;
    // Checked here too so that a wrong count fails before the connection.
    if (request.staff && !orders::parseMaxLevels(request.maxLevels)) {
        err() << QStringLiteral("请输入有效的数字! (--levels %1)\n").arg(request.maxLevels);
        return WrongArguments;
    }

    // Must run before the session's settings path and program folder are used to connect.
    computeFolders(executablePath);
    const Session& s = session();
    try {
        db::openCheckedConnection(db::mainConnection(),
                                  db::configConnectionParams(db::readConfigFields(s.settingsPath), s.AppDir));
    } catch (const std::exception& e) {
        err() << QStringLiteral("与数据库连接未成功(%1): %2\n").arg(s.settingsPath, QString::fromUtf8(e.what()));
        return Failed;
    }

    const auto pause = testPause();
    // -1 is no percentage, so a first report of 0 is printed too; after that, repeated reports of
    // the same percentage print nothing.
    int shown = -1;
    const auto progress = [&](int percent) {
        if (percent != shown) {
            shown = percent;
            out() << QStringLiteral("进度 %1%\n").arg(percent);
            // Flushed at once so that a reader of a pipe or log sees progress while the refresh is
            // still running.
            out().flush();
        }
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        return true;
    };
    const auto partDone = [](orders::RefreshPart part) {
        out() << partName(part) << QStringLiteral(": OK\n");
        out().flush();
    };
    // Stays Done unless an outcome or an exception below changes it; every path from here on
    // reaches the flushes and the close at the end.
    int code = Done;
    try {
        const orders::DataRefreshResult result =
            orders::runDataRefresh(db::mainConnection().get(), request, progress, partDone);
        switch (result.outcome) {
        case orders::DataRefreshOutcome::Done:
            out() << QStringLiteral("处理完毕!\n");
            break;
        case orders::DataRefreshOutcome::TooFewLevels:
            err() << QStringLiteral("所输入的层级过少或员工档案录入时存在级别循环,本操作终止,请检查级别设置!\n");
            code = TooFewLevels;
            break;
        case orders::DataRefreshOutcome::AnotherRunning:
            err() << QStringLiteral("另一个数据刷新正在进行,请稍后再试!\n");
            code = AnotherRunning;
            break;
        case orders::DataRefreshOutcome::InvalidLevels:
            err() << QStringLiteral("请输入有效的数字!\n");
            code = WrongArguments;
            break;
        }
    } catch (const std::exception& e) {
        err() << QStringLiteral("数据刷新失败: %1\n").arg(QString::fromUtf8(e.what()));
        code = Failed;
    }
    out().flush();
    err().flush();
    db::mainConnection().close();
    return code;
}

} // namespace kx::app
