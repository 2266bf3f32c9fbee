#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kx {

// Who is logged in, as the stores and rules that depend on it receive it:
// the account, its rights and the highest staff node it sees.
struct LoginIdentity {
    QString userCode; // lanBarbarismCode
    QString rights;   // ",A,B,B1,"
    QString scope;    // "," + lanRecordVisit + ","

    bool isAdmin() const { return userCode == QLatin1String("admin"); }
    // The user holds a right when the rights string contains ",code,";
    // "admin" holds every right.
    bool hasRight(const QString& code) const
    {
        return isAdmin() || rights.contains(QLatin1Char(',') + code + QLatin1Char(','));
    }
};

// Program-wide session values: set at start-up, by the data module and by
// the login, read everywhere, alive until the process ends.
struct Session {
    // Folders. AppDir is the program folder with a trailing "/".
    QString AppDir;
    QString TmpDir;     // AppDir + "tmp"
    QString ReportDir;  // AppDir + "ReportFr3"
    QString settingsPath; // the settings file: AppDir + executable name + ".INI"

    // Set by the data module.
    QString DbKind;                // "ACCESS" = embedded; anything else = server
    int autoLockSeconds = 60;
    QDateTime today;
    quint32 editColour = 0xABCDEF; // Windows BGR value; see ui colours

    // Set by a successful login (meaningful only after it).
    QString userCode;        // lanBarbarismCode
    QString userName;        // lanName
    qint64 landId = 0;       // LandID, used when the session ends
    QString rights;          // the rights string ",A,B,B1,"
    QString userScope;       // "," + lanRecordVisit + ","
    QString loginPassword;   // deciphered; unlocking and timed backup
    QString exportPassword;  // deciphered; the export password dialog
    QString loginTime;       // server date-time after the login bookkeeping

    // Backups (server kind): the password the option dialogs or the timed
    // backup set, as typed (empty = none), kept until changed; and whether a
    // backup succeeded in this session, which initialisation asks for.
    QString backupPassword;
    bool backupSucceeded = false;

    // Screen lock: 1 unlocked, 0 locked.
    int lockState = 1;

    // Date and time formats of the program (ApplyDateFormats).
    QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString shortTimeFormat = QStringLiteral("HH:mm:ss");

    bool isEmbedded() const { return DbKind == QLatin1String("ACCESS"); }
    LoginIdentity identity() const { return {userCode, rights, userScope}; }
    bool isAdmin() const { return identity().isAdmin(); }
    bool hasRight(const QString& code) const { return identity().hasRight(code); }
};

Session& session();

// Fills the four folder values and the settings path from the executable's
// folder and file name; creates no folder.
void computeFolders(const QString& executablePath);

} // namespace kx
