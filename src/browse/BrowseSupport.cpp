/*
 * Shared helpers for the browse windows: they fill grids from the main connection, build timers
 * and footers, wire the period buttons and export a grid. The helpers keep no state of their own;
 * they work on the widgets passed in, the program-wide connection, the session and the data
 * module, which must exist before they are called.
 */
#include "browse/BrowseSupport.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/DataModule1.h"
#include "data/GridExport.h"
#include "data/Session.h"
#include "security/EduceForm1.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kx::browse {


QList<widgets::FooterSummary> footer(const char* countField, std::initializer_list<const char*> sumFields)
{
    QList<widgets::FooterSummary> summaries{{QString::fromLatin1(countField), widgets::SummaryKind::Count}};
    for (const char* field : sumFields)
        summaries.push_back({QString::fromLatin1(field), widgets::SummaryKind::Sum});
    return summaries;
}

// The timer is returned stopped. Starting it again while it runs restarts the 50 ms, so a quick
// series of row changes fires once, after the last one.
QTimer* dependantTimer(QObject* window, const char* name, std::function<void()> fire)
{
    auto* t = new QTimer(window);
    t->setObjectName(QLatin1String(name));
    t->setSingleShot(true);
    t->setInterval(50);
    QObject::connect(t, &QTimer::timeout, window, std::move(fire));
    return t;
}

// Also returned stopped. The window owns the timer and the connection, but the label is held as a
// plain pointer and must live as long as the window.
QTimer* clockTimer(QObject* window, QLabel* clock)
{
    auto* t = new QTimer(window);
    t->setObjectName(QStringLiteral("clockTimer"));
    t->setInterval(1000);
    QObject::connect(t, &QTimer::timeout, window, [clock] { showServerTime(clock); });
    return t;
}

void showServerTime(QLabel* clock)
{
    clock->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

bool showList(widgets::DataGrid* grid, const db::ListStatement& statement, std::optional<qint64> keepKey)
{
    try {
        grid->setStatement(db::mainConnection().get(), statement, keepKey);
        return true;
    } catch (const db::DbError&) {
        // An empty result replaces the old rows, so data from an earlier statement does not stay
        // on screen as if it were the new answer. Only DbError is handled; other exceptions reach
        // the caller.
        grid->setResultSet(db::ResultSet());
        return false;
    }
}

bool showView(widgets::DataGrid* grid, const QString& view, const QList<db::SqlCondition>& conditions)
{
    const db::Dialect& dialect = db::mainConnection().get().dialect();
    return showList(grid, viewList(dialect, view, {}, conditions));
}

void connectPeriods(QPushButton* today, QPushButton* month, QPushButton* year, QPushButton* all,
                    const std::function<void(Period)>& choose)
{
    const std::pair<QPushButton*, Period> buttons[] = {
        {today, Period::Today}, {month, Period::Month}, {year, Period::Year}, {all, Period::All}};
    // Each connection holds its own copy of choose, so the caller's function object may go away
    // after this call.
    for (const auto& [button, period] : buttons)
        QObject::connect(button, &QPushButton::clicked, button, [choose, period] { choose(period); });
}

QDate clientToday()
{
    return QDate::currentDate();
}

db::SqlCondition periodOn(const QString& column, Period period)
{
    // The prefix ties the column to the view's alias, so callers pass the bare name: "day" becomes
    // "v.day".
    return periodCondition(db::mainConnection().get().dialect(), QStringLiteral("v.") + column, period, clientToday());
}

void enableExport(QPushButton* button, const char* right)
{
    button->setEnabled(session().hasRight(QString::fromLatin1(right)));
}

void exportGrid(widgets::DataGrid* grid)
{
    // Asked before any rows are prepared; a refusal leaves without touching the grid.
    if (!security::AskExportPassword())
        return;
    // Owned here so that the rows outlive the save call, which takes them by reference.
    const std::unique_ptr<ExportRows> rows = grid->exportRows();
    DataModule1->SaveGridDataToFile(grid->exportColumns(), *rows, 0);
}

QString gridText(const widgets::DataGrid* grid, const QString& field)
{
    // A negative row means no current row; the result is then empty, the same as for a null value,
    // so callers cannot tell the two apart.
    const int row = grid->currentRow();
    if (row < 0)
        return {};
    const QVariant v = grid->value(row, field);
    return db::value::isNull(v) ? QString() : db::value::toText(v);
}

} // namespace kx::browse
