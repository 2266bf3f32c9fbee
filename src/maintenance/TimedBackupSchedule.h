#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kx::maintenance {

// When the timed backup runs, as the panel of the initialisation window
// shows it. The stored code (the admin row's lanTimeBackup) is 8 daily, 1-7
// weekly on that day (7 = Sunday), -1 on the first of the month, 0 never.
enum class BackupFrequency { Daily, Weekly, Monthly, Off };

struct BackupSelection {
    BackupFrequency frequency = BackupFrequency::Off;
    // Weekly: the day as the list shows it ("1".."6", "日"); any other
    // stored code shows as itself, which the list does not offer.
    QString weekday;

    bool operator==(const BackupSelection&) const = default;
};

// The weekday list's entries, Monday first.
QStringList backupWeekdays();

// The panel's selection for a stored code read as text.
BackupSelection backupSelectionFromCode(const QString& code);
// The code "保存设置" stores; empty when the weekly day is none the list
// offers ("请选择正确的日期!").
std::optional<int> backupCodeFromSelection(const BackupSelection& selection);

// The admin row's code as text (empty without an admin row), and storing it.
QString readTimedBackupCode(db::Connection& connection);
void writeTimedBackupCode(db::Connection& connection, int code);

} // namespace kx::maintenance
