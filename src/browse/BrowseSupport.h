#pragma once

#include "browse/BrowseViews.h"
#include "widgets/DataGrid.h"
#include "widgets/GridColumns.h"

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace kx::browse {

// What the product and supplier windows share: their columns, the driving
// list's one-shot timers, the server clock, the period buttons and export.
namespace columns = widgets::columns;

// The summaries: a count under the first field, a sum under each other one.
QList<widgets::FooterSummary> footer(const char* countField, std::initializer_list<const char*> sumFields);

// A named timer of the window: one-shot 50 ms for a driving list's
// dependants, or the repeating one-second clock.
QTimer* dependantTimer(QObject* window, const char* name, std::function<void()> fire);
QTimer* clockTimer(QObject* window, QLabel* clock);
// Shows "主机时间: " and the server's date-time.
void showServerTime(QLabel* clock);

// Lists a statement in a grid on the program's connection; a statement
// that fails leaves the grid closed (empty). True when it is shown.
bool showList(widgets::DataGrid* grid, const db::ListStatement& statement, std::optional<qint64> keepKey = {});
// A view narrowed by the conditions (no visibility condition: products and
// suppliers belong to everybody), shown in a grid.
bool showView(widgets::DataGrid* grid, const QString& view, const QList<db::SqlCondition>& conditions);

// The four period buttons, each calling `choose` with its period.
void connectPeriods(QPushButton* today, QPushButton* month, QPushButton* year, QPushButton* all,
                    const std::function<void(Period)>& choose);
// The client's date, which the server kind's period conditions use.
QDate clientToday();
// A period condition on a view's date column (aliased v).
db::SqlCondition periodOn(const QString& column, Period period);

// Enables "导出" for "admin" and for the holders of `right`.
void enableExport(QPushButton* button, const char* right);
// "导出" of a grid: the export password, then the grid to an Excel file.
void exportGrid(widgets::DataGrid* grid);

// A grid value as text; empty for null.
QString gridText(const widgets::DataGrid* grid, const QString& field);

} // namespace kx::browse
