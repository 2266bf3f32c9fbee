// The customer window over a generated table of a million customers: its
// list on the paged model, beside the same steps on a materialised result
// set, on either database kind. bench/run-list-bench.sh makes the data and
// starts a private server; by hand:
//   KX_BENCH_EMBEDDED=FILE [KX_BENCH_KEY=KEY]   an embedded database
//   KX_BENCH_SERVER_DB=NAME (+ PGHOST/PGPORT/PGUSER)  a server database
// Each step's time is the time until the window shows its first rows (the
// manual time); "complete_ms" is when the key list, the row count and the
// footer's totals were in as well, "longest_block_ms" the longest time the
// event loop was kept from input meanwhile, "peak_MB" the process's peak
// resident memory so far. The paged steps run first, so their peak is
// theirs alone.

#include "bench/BenchDatabase.h"
#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "db/Connection.h"
#include "db/RowEditor.h"
#include "masterdata/CustomerFileForm1.h"
#include "masterdata/RecordStore.h"
#include "ui/Dialogs.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace kx;

namespace {

// A message box would stop the run: every question is answered "确定"
// (saving a customer whose name another one has asks), and what would be
// shown is printed instead.
class AnsweringDialogs final : public ui::Dialogs {
public:
    void information(const QString& caption, const QString& text) override { print(caption, text); }
    void error(const QString& caption, const QString& text) override { print(caption, text); }
    bool okCancel(const QString&, const QString&) override { return true; }
    bool yesNo(const QString&, const QString&) override { return true; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString choosePicture(const QString&, const QString&) override { return {}; }
    std::unique_ptr<ui::Progress> progress(const QString&, const QString&, qint64) override { return nullptr; }

private:
    static void print(const QString& caption, const QString& text)
    {
        fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

// The program's connection and an admin session on the bench database.
bool connect(db::Kind kind, benchmark::State& state)
{
    const std::optional<db::ConnectionParams> params = bench::benchDatabase(kind);
    if (!params) {
        state.SkipWithError("no bench database of this kind (see the top of ListBench.cpp)");
        return false;
    }
    if (!db::mainConnection().isOpen() || db::mainConnection().get().kind() != kind)
        db::mainConnection().open(*params);
    Session& s = session();
    s.DbKind = kind == db::Kind::Embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL");
    s.userCode = QStringLiteral("admin");
    s.userScope = QStringLiteral(",00000000,");
    return true;
}

// Turns the event loop until `done` holds; notes the longest turn.
template <class Done>
double spinUntil(Done done, double* longestBlockMs = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        if (!done())
            QThread::usleep(200);
        if (clock.elapsed() > 120000)
            break;
    }
    if (longestBlockMs)
        *longestBlockMs = longest;
    return clock.nsecsElapsed() / 1e6;
}

QString searchPrefix(db::Connection& connection)
{
    // Two letters of a customer's short name from the middle of the table:
    // a prefix that a few thousand customers share.
    const QVariant middle = connection.scalar(QStringLiteral("SELECT MAX(ID) / 2 FROM CustomerFile"));
    const QString abbreviation = db::value::toText(
        connection.scalar(QStringLiteral("SELECT cusNameAbbreviation FROM CustomerFile WHERE ID >= ? ORDER BY ID LIMIT 1"),
                          {QVariant::fromValue(db::value::toInt64(middle))}));
    return abbreviation.left(2);
}

enum class Step { Open, QueryAll, Search, LastRow, PostEdit };

struct PagedWindow {
    std::unique_ptr<TCustomerFileForm1> window;
    widgets::DataGrid* grid = nullptr;

    bool complete() const
    {
        const db::PagedList* list = grid->pagedList();
        return list && list->complete() && list->totalsReady();
    }
};

void report(benchmark::State& state, double firstMs, double completeMs, double blockMs)
{
    state.SetIterationTime(firstMs / 1000.0);
    state.counters["complete_ms"] = completeMs;
    state.counters["longest_block_ms"] = blockMs;
    state.counters["peak_MB"] = bench::peakMegabytes();
}

void BM_Paged(benchmark::State& state, db::Kind kind, Step step)
{
    if (!connect(kind, state))
        return;
    for (auto _ : state) {
        PagedWindow w;
        QElapsedTimer clock;
        const auto openWindow = [&] {
            w.window = std::make_unique<TCustomerFileForm1>();
            w.grid = w.window->findChild<widgets::DataGrid*>(QStringLiteral("cxGrid1"));
            w.window->show();
            QCoreApplication::processEvents();
        };
        double first = 0, complete = 0, block = 0;
        if (step == Step::Open) {
            clock.start();
            openWindow();
            first = clock.nsecsElapsed() / 1e6;
        } else {
            openWindow();
            // Everything the opening started is over, the drop-downs too.
            auto* filter = w.window->findChild<QComboBox*>(QStringLiteral("RzComboBox1"));
            spinUntil([&] { return w.complete() && filter->count() > 0; });
            auto* search = w.window->findChild<QLineEdit*>(QStringLiteral("RzEdit1"));
            clock.start();
            switch (step) {
            case Step::QueryAll:
                search->clear();
                w.window->QueryClick();
                break;
            case Step::Search:
                search->setText(searchPrefix(db::mainConnection().get()));
                w.window->QueryClick();
                break;
            case Step::LastRow:
                w.grid->setFocus();
                QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
                break;
            case Step::PostEdit: {
                // A name of its own, so the duplicate test lets it pass.
                static int edits = 0;
                w.window->ModifyClick();
                auto* name = w.window->findChild<QLineEdit*>(QStringLiteral("DBEdit2"));
                QTest::keyClicks(name, QString::number(++edits));
                w.window->SaveClick();
                break;
            }
            case Step::Open:
                break;
            }
            QCoreApplication::processEvents();
            first = clock.nsecsElapsed() / 1e6;
            if (step == Step::LastRow && w.grid->currentRow() != w.grid->rowCount() - 1)
                state.SkipWithError("the cursor did not reach the last row");
        }
        complete = first + spinUntil([&] { return w.complete(); }, &block);
        report(state, first, complete, block);
    }
}

// The same steps the way the grid worked before: every row of the list
// statement materialised, then shown.
void BM_Materialised(benchmark::State& state, db::Kind kind, Step step)
{
    if (!connect(kind, state))
        return;
    db::Connection& connection = db::mainConnection().get();
    TCustomerFileForm1 configSource;
    const masterdata::RecordWindowConfig& config = configSource.config();
    const masterdata::RecordStore store(config, connection, session().identity());
    const auto load = [&](widgets::DataGrid& grid, const masterdata::ListRequest& request) {
        const db::ListStatement s = store.listStatement(request);
        grid.setResultSet(connection.query(
            QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ID").arg(s.from, s.where), s.params));
        QCoreApplication::processEvents();
    };
    for (auto _ : state) {
        auto grid = std::make_unique<widgets::DataGrid>();
        grid->setColumns(config.columns);
        grid->resize(1000, 600);
        grid->show();
        QElapsedTimer clock;
        if (step != Step::Open)
            load(*grid, {});
        clock.start();
        switch (step) {
        case Step::Open:
        case Step::QueryAll:
            load(*grid, {});
            break;
        case Step::Search:
            load(*grid, {masterdata::ListRequest::Kind::Search, searchPrefix(connection)});
            break;
        case Step::LastRow:
            grid->setFocus();
            QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::processEvents();
            break;
        case Step::PostEdit: {
            const qint64 id = db::value::toInt64(grid->value(0, QStringLiteral("ID")));
            db::RowEditor row(connection, config.table);
            row.edit(QVariant::fromValue(id));
            row.setValue(QStringLiteral("cusRemarks"), QStringLiteral("x"));
            // The same duplicate test the window makes before it saves.
            connection.scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile WHERE cusName = ? AND cusID <> ?"),
                              {db::value::toText(grid->value(0, QStringLiteral("cusName"))) + QStringLiteral("1"),
                               db::value::toText(grid->value(0, QStringLiteral("cusID")))});
            row.post();
            load(*grid, {});
            break;
        }
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        report(state, ms, ms, ms);
        grid.reset();
    }
}

void registerAll()
{
    const std::pair<Step, const char*> steps[] = {{Step::Open, "open"},
                                                  {Step::QueryAll, "query_all"},
                                                  {Step::Search, "short_name_search"},
                                                  {Step::LastRow, "last_row"},
                                                  {Step::PostEdit, "post_edit"}};
    const std::pair<db::Kind, const char*> kinds[] = {{db::Kind::Embedded, "embedded"}, {db::Kind::Server, "server"}};
    for (const auto& [kind, kindName] : kinds) {
        for (const auto& [step, stepName] : steps) {
            benchmark::RegisterBenchmark((std::string("Paged/") + kindName + "/" + stepName).c_str(), BM_Paged, kind, step)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    for (const auto& [kind, kindName] : kinds) {
        for (const auto& [step, stepName] : steps) {
            benchmark::RegisterBenchmark((std::string("Materialised/") + kindName + "/" + stepName).c_str(),
                                         BM_Materialised, kind, step)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Dialogs::install(std::make_unique<AnsweringDialogs>());
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db::mainConnection().close();
    return 0;
}
