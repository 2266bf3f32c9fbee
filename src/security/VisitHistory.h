#pragma once

#include "db/ListStatement.h"
#include "db/ResultSet.h"

#include <QString>

namespace kx::db {
class Connection;
class Dialect;
}

namespace kx::security {

// The history view: every VisitHistory row with its account's names, login
// count and times (Land) and the chain columns of the staff record whose
// code is the account code. Outer joins from the history side, so rows of
// an account that was deleted keep showing, with empty names. Callers
// select from it as a derived table.
QString visitHistoryViewSql();

// The accounts that have history and whose rows the user's scope
// (",code,") may see, one row per visLandCode, lanName, lanSimpleName,
// with the smallest lanLandDegree as the login count, in code order.
db::ResultSet visitAccounts(db::Connection& connection, const QString& userScope);

// The history of one account, newest VisitHistoryID first. The history
// grows with every login, so it is shown as a paged list.
db::ListStatement visitsOfAccount(const QString& landCode);

// Every history row the user's scope may see, newest first.
db::ListStatement visibleVisits(const db::Dialect& dialect, const QString& userScope);

// Deletes the history of one account.
void deleteVisitsOfAccount(db::Connection& connection, const QString& landCode);

// Deletes all history, of every account: what the user may see does not
// limit it.
void deleteAllVisits(db::Connection& connection);

} // namespace kx::security
