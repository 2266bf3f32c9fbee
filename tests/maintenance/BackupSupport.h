#pragma once

// What the backup tests and the backup command's tests share: rows in
// several tables, changes to them, and a dump of every table to compare.

#include "db/Connection.h"

#include <QStringList>

namespace kx::test {

// A few rows in Land, VisitHistory and crm_blob (text beyond ASCII, a
// binary value with every byte, nulls).
void fillBackupRows(db::Connection& connection);

// Inserts, updates and deletes rows in those tables.
void changeBackupRows(db::Connection& connection);

// Every table of the schema, each as its rows in key order, one line per row.
QStringList dumpTables(db::Connection& connection);

} // namespace kx::test
