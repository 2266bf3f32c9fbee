#pragma once

#include <QString>

namespace kx {

// Maintenance of the embedded database file. Both rebuild the database into
// a new file beside it, check the new file and only then put it in place of
// the database file with one rename, so a failure or a crash at any point
// leaves the database file as it was. The caller closes the program's
// connection first: while any other connection holds the file they fail.
// An empty password means a file without a key. Failures are written to the
// error log; they return false and never raise.

// Rebuilds the file without its free pages; true when the compacted copy
// replaced it.
bool CompactDatabaseFile(const QString& path, const QString& password);

// Rebuilds the file under `newPassword` (empty: no key); true when the
// re-keyed copy replaced it. A wrong `oldPassword` changes nothing.
bool ChangeDatabasePassword(const QString& path, const QString& oldPassword, const QString& newPassword);

} // namespace kx
