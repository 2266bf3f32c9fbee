#pragma once

#include <QString>

namespace kx::db {
class Connection;
}

namespace kx::security {

// Records one visit of account `userCode` in VisitHistory: what was used,
// from when to when (server date-time texts "yyyy-MM-dd HH:mm:ss"), and its
// running number among this account's visits to the same name. The numbers
// stay unique and gapless when several programs record at once. Raises
// DbError on failure; the main window's close handler ignores it.
void RecordVisit(db::Connection& connection, const QString& userCode, const QString& tableName,
                 const QString& loginTime, const QString& exitTime);

// The same for the logged-in user (session user code) on the program's connection.
void RecordVisit(const QString& tableName, const QString& loginTime, const QString& exitTime);

} // namespace kx::security
