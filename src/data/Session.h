#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kx {

// Program-wide session values: set at start-up, by the data module and by
// the login, read everywhere, alive until the process ends.
struct Session {
    // Folders. AppDir is the program folder with a trailing "/".
    QString AppDir;
    QString TmpDir;     // AppDir + "tmp"
    QString ReportDir;  // AppDir + "ReportFr3"
    QString TmpZipPath; // TmpDir + "/tmp.zip"
    QString settingsPath; // the settings file: AppDir + executable name + ".INI"

    // Set by the data module.
    QString DbKind;                // "ACCESS" = embedded; anything else = server
    int autoLockSeconds = 60;
    QDateTime today;
    int todayYear = 0, todayMonth = 0, todayDay = 0;
    quint32 editColour = 0xABCDEF; // Windows BGR value; see ui colours

    // Set by the data module's reference check.
    int deleteBlocked = 0;

    // Date and time formats of the program (ApplyDateFormats).
    QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString shortTimeFormat = QStringLiteral("HH:mm:ss");

    bool isEmbedded() const { return DbKind == QLatin1String("ACCESS"); }
};

Session& session();

// Fills the four folder values and the settings path from the executable's
// folder and file name; creates no folder.
void computeFolders(const QString& executablePath);

} // namespace kx
