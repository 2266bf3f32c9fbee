#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kx::db {
class Dialect;
}

namespace kx::maintenance {

// Copies of the program are stored as attachments under this link name,
// with the version as link code and photo flag "0".
inline const QString VersionLinkName = QStringLiteral("CRM_VERSION");
inline const QString VersionPhotoFlag = QStringLiteral("0");

// The newest stored copy: the highest link code in code-point order, so that
// both kinds agree whatever the server's collation. Columns bLinkCode,
// bLinkFileName; one bound parameter, the link name.
QString newestVersionSql(const db::Dialect& dialect);

struct StoredVersion {
    QString code;
    QString fileName;
};
// Runs the newest-version query on the program's connection through
// RunQuery: a failure is logged under `routine` and reads as no copy.
std::optional<StoredVersion> newestStoredVersion(const QString& routine);

// Versions compare as texts, byte by byte, not as numbers ("10.000" sorts
// before "9.100"). Negative, zero or positive as strcmp.
int compareVersions(const QString& a, const QString& b);

// The newest stored copy against the running program: -1 when there is
// none or it sorts before the program's version (the program may upload
// itself), 0 when equal, 1 when the stored one is newer.
int checkNewVersion();

// Removes the stored copies whose version sorts before the program's; those
// of this version and later stay. False when the statement failed (not
// logged).
bool deleteOldVersions();

// The upgrade program in the program folder.
QString upgradeProgramPath();

} // namespace kx::maintenance
