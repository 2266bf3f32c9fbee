/*
 * Translates the admin account's timed-backup code between its database form and a choice of
 * frequency and weekday. Reading goes from readTimedBackupCode to backupSelectionFromCode; saving
 * goes from backupCodeFromSelection to writeTimedBackupCode.
 */
#include "maintenance/TimedBackupSchedule.h"

namespace kx::maintenance {

namespace {

const QString Sunday = QStringLiteral("日");
const QString AdminCode = QStringLiteral("admin");

} // namespace

QStringList backupWeekdays()
{
    return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5"), QStringLiteral("6"), Sunday};
}

BackupSelection backupSelectionFromCode(const QString& code)
{
    if (code == QLatin1String("8"))
        return {BackupFrequency::Daily, {}};
    if (code == QLatin1String("-1"))
        return {BackupFrequency::Monthly, {}};
    if (code == QLatin1String("0"))
        return {BackupFrequency::Off, {}};
    // Other text is taken as a weekday: "3" stays "3" and "7" becomes 日. Text outside the list,
    // such as "9", passes through, and backupCodeFromSelection then returns nullopt for it.
    return {BackupFrequency::Weekly, code == QLatin1String("7") ? Sunday : code};
}

std::optional<int> backupCodeFromSelection(const BackupSelection& selection)
{
    switch (selection.frequency) {
    case BackupFrequency::Daily:
        return 8;
    case BackupFrequency::Monthly:
        return -1;
    case BackupFrequency::Off:
        return 0;
    case BackupFrequency::Weekly:
        break;
    }
    // The position in the list plus one is the code: "3" is at 2 and gives 3, 日 is at 6 and gives
    // 7.
    const int day = static_cast<int>(backupWeekdays().indexOf(selection.weekday));
    if (day < 0)
        return std::nullopt;
    return day + 1;
}

QString readTimedBackupCode(db::Connection& connection)
{
    const db::ResultSet rs = connection.query(
        QStringLiteral("SELECT lanTimeBackup FROM Land WHERE lanBarbarismCode = ?"), {AdminCode});
    return rs.isEmpty() ? QString() : db::value::toText(rs.valueAt(0, 0));
}

// Without an admin row the update changes nothing.
void writeTimedBackupCode(db::Connection& connection, int code)
{
    connection.execute(QStringLiteral("UPDATE Land SET lanTimeBackup = ? WHERE lanBarbarismCode = ?"),
                       {code, AdminCode});
}

} // namespace kx::maintenance
