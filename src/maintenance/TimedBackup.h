#pragma once

#include <QDate>
#include <QString>

namespace kx::maintenance {

// Whether the timed backup with the schedule code `code` (the admin
// account's lanTimeBackup) runs on `day`: 8 every day; 1-6 on Monday to
// Saturday and 7 on Sunday; -1 on the first day of a month; any other code
// never.
bool TimedBackupDue(int code, const QDate& day);

// The check the login runs on the server kind before its bookkeeping: every
// user takes the admin account's auto-lock time, and when the admin's
// schedule is due today, the database is backed up, encrypted with the admin
// login password, to TmpDir/<today> on this computer — unless that file is
// already there, which is only reported. `serverNow` is the server's
// date-time text ("yyyy-MM-dd HH:mm:ss"); the first form reads it.
void RunTimedBackupCheck();
void RunTimedBackupCheck(const QString& serverNow);

// The file a timed backup of `day` ("yyyy-MM-dd") writes.
QString TimedBackupPath(const QString& day);

} // namespace kx::maintenance
