#pragma once

#include "db/Connection.h"
#include "orders/ReceiptsRefresh.h"

#include <QStringList>

// Statement pieces shared by the set-based recomputations of orders/: the
// receipts and payables refreshes, the cost apportionment and the data
// refresh. Not for windows.
namespace kx::orders::refresh {

// Passes `percent` on; raises RefreshCancelled when the receiver says stop.
void report(const RefreshProgress& progress, int percent);
// The end, reported after COMMIT, when there is nothing left to stop.
void reportDone(const RefreshProgress& progress);

// "Any stored column differs from its new value", a null differing from
// every value: a row that already holds what the routine computes is not
// written again. On the server an unchanged write still costs a new row
// version and an entry in every index of the table.
QString anyDiffers(db::Kind kind, const QStringList& stored, const QStringList& fresh);

// Ends a derived table so that it is not folded into the statement around
// it, which would compute its columns again wherever they are named (SQLite
// folds no subquery that has an OFFSET).
QString fence(db::Kind kind);

// The same, on the server only: the embedded kind's own folding of a plain
// table into a join keeps the look-up of each line's order by its index.
QString serverFence(db::Kind kind);

// Writes `columns` of `table` from `changed`, a SELECT of the key ID and
// the new values (named after `columns`) of the rows that change.
void writeChanged(db::Connection& connection, const QString& table, const QStringList& columns,
                  const QString& changed, const RefreshProgress& progress);

} // namespace kx::orders::refresh
