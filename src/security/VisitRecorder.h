#pragma once

#include <QString>

namespace kx::security {

// Records one visit of the logged-in user (session user code) in
// VisitHistory: what was used, from when to when (server date-time texts
// "yyyy-MM-dd HH:mm:ss"), and its running number among this account's
// visits to the same name. Raises DbError on failure; the main window's
// close handler ignores it.
void RecordVisit(const QString& tableName, const QString& loginTime, const QString& exitTime);

} // namespace kx::security
