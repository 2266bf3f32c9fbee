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

    // Set by a successful login (meaningful only after it).
    QString userCode;        // lanBarbarismCode
    QString userName;        // lanName
    qint64 landId = 0;       // LandID, used when the session ends
    QString rights;          // the rights string ",A,B,B1,"
    QString userScope;       // "," + lanRecordVisit + ","
    QString loginPassword;   // deciphered; unlocking and timed backup
    QString exportPassword;  // deciphered; the export password dialog
    QString loginTime;       // server date-time after the login bookkeeping

    // Screen lock: 1 unlocked, 0 locked.
    int lockState = 1;

    // Result of the dialogs that report to their caller (export password,
    // backup, restore): 1 confirmed/granted, 2 cancelled, 0 otherwise.
    int exportGrant = 0;

    // The pickers' selection slots: the caller puts the current code and
    // name in, the picker leaves the chosen row's values there ("确定") or
    // clears the code ("取消"); an untouched code means no change.
    QString staffCode, staffName, staffAbbreviation;
    QString customerCode, customerName;
    QString productCode, productName, productCosts;
    QString supplierCode, supplierName;
    // "1" when the user chose "返回空值" in a picker; the caller resets it to "0".
    QString returnEmpty = QStringLiteral("0");
    // The order window that is open: "SalesOrder" or "PurchaseOrder" (the
    // product picker shows its price column by the matching right).
    QString orderKind;

    // Date and time formats of the program (ApplyDateFormats).
    QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString shortTimeFormat = QStringLiteral("HH:mm:ss");

    bool isEmbedded() const { return DbKind == QLatin1String("ACCESS"); }
    bool isAdmin() const { return userCode == QLatin1String("admin"); }
    // The user holds a right when the rights string contains ",code,";
    // "admin" holds every right.
    bool hasRight(const QString& code) const
    {
        return isAdmin() || rights.contains(QLatin1Char(',') + code + QLatin1Char(','));
    }
};

Session& session();

// Fills the four folder values and the settings path from the executable's
// folder and file name; creates no folder.
void computeFolders(const QString& executablePath);

} // namespace kx
