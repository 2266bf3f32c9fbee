/*
 * Finds the newest program copy held in crm_blob, ranks its version against the running program's
 * and deletes the older copies. The query and the delete order codes through the dialect's
 * codePointOrder, while compareVersions orders UTF-8 bytes, which gives the same order, so
 * database and program agree on which copy is older.
 */
#include "maintenance/VersionCheck.h"

#include "data/CommonRoutines.h"
#include "data/ProgramVersion.h"
#include "data/Session.h"
#include "db/Dialect.h"


namespace kx::maintenance {
namespace {

// The dialect is known only while connected; a closed connection then fails
// the statement, which RunQuery logs like any other failure.
const db::Dialect& programDialect()
{
    db::ConnectionHolder& holder = db::mainConnection();
    return holder.isOpen() ? holder.get().dialect() : db::Dialect::forKind(db::kindFromDataType(session().DbKind));
}

} // namespace

QString newestVersionSql(const db::Dialect& dialect)
{
    return dialect.limit(QStringLiteral("SELECT bLinkCode, bLinkFileName FROM crm_blob WHERE bLinkTableName = ? "
                                        "ORDER BY %1 DESC")
                             .arg(dialect.codePointOrder(QStringLiteral("bLinkCode"))),
                         1);
}

std::optional<StoredVersion> newestStoredVersion(const QString& routine)
{
    db::Query query;
    RunQuery(routine, query, newestVersionSql(programDialect()), true, {VersionLinkName});
    // A failed statement leaves the query inactive; it is tested first, so result() is read only
    // after a run that worked.
    if (!query.active() || query.result().isEmpty())
        return std::nullopt;
    const db::ResultSet& rs = query.result();
    return StoredVersion{db::value::toText(rs.valueAt(0, QStringLiteral("bLinkCode"))),
                         db::value::toText(rs.valueAt(0, QStringLiteral("bLinkFileName")))};
}

int compareVersions(const QString& a, const QString& b)
{
    const int c = a.toUtf8().compare(b.toUtf8());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int checkNewVersion()
{
    const auto stored = newestStoredVersion(QStringLiteral("checkNewVersion"));
    if (!stored)
        return -1;
    // With "2.10" stored and "2.9" running, the third byte decides: '1' is below '9', so the
    // result is -1.
    const int c = compareVersions(stored->code, programVersion());
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

bool deleteOldVersions()
{
    const db::Dialect& dialect = programDialect();
    return ExecCommand(QStringLiteral("frmVersion.删除旧版程序"),
                       QStringLiteral("DELETE FROM crm_blob WHERE bLinkTableName = ? AND %1 < ?")
                           .arg(dialect.codePointOrder(QStringLiteral("bLinkCode"))),
                       false, {VersionLinkName, programVersion()});
}

// No separator is inserted, so AppDir has to end with one: "/opt/kx/" gives "/opt/kx/update".
QString upgradeProgramPath()
{
    return session().AppDir + QStringLiteral("update");
}

} // namespace kx::maintenance
