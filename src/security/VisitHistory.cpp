/*
 * Builds the SQL that shows and deletes login history. One joined view over VisitHistory, Land and
 * StaffFile serves as the derived table h for the account list and for both history lists. The
 * lists are returned as statements for the caller to run, while the account list and the deletions
 * run at once on the given connection. Deletions address the VisitHistory table directly, not the
 * view.
 */
#include "security/VisitHistory.h"

#include "db/Connection.h"
#include "db/Visibility.h"

namespace kx::security {

namespace {

// The view's columns, each under its own name: the embedded engine names a
// qualified column of a derived table after its qualifier as well.
const char* const ViewColumns[] = {
    "VisitHistory.VisitHistoryID", "VisitHistory.visTableName", "VisitHistory.visLandCode",
    "VisitHistory.visLandDate",    "VisitHistory.visExitDate",  "VisitHistory.visVisitDegree",
    "Land.lanName",                "Land.lanSimpleName",        "Land.lanLandDegree",
    "Land.lanLandDate",            "Land.lanExitDate",          "StaffFile.LeaderCode",
    "StaffFile.AllLeaderCode",     "StaffFile.AllLeaderVsSelfCode",
};

// Writes the column list for either level of the query. With an empty qualifier the entry for
// lanName is "Land.lanName AS lanName", for use inside the view; with "h" it is "h.lanName AS
// lanName", for selecting from it. Both levels share one array, so a column added there appears in
// both.
QString viewColumns(const QString& qualifier)
{
    QStringList terms;
    for (const char* column : ViewColumns) {
        const QString qualified = QString::fromLatin1(column);
        const QString name = qualified.section(QLatin1Char('.'), 1);
        const QString source = qualifier.isEmpty() ? qualified : qualifier + QLatin1Char('.') + name;
        terms << source + QStringLiteral(" AS ") + name;
    }
    return terms.join(QStringLiteral(", "));
}

// The condition must name its columns through h, the alias given here. The view has no
// placeholders of its own, so the parameters are those of the condition alone. The descending key
// puts the newest rows first.
db::ListStatement historyList(const QString& where, const db::Params& params)
{
    db::ListStatement s;
    s.columns = viewColumns(QStringLiteral("h"));
    s.from = QLatin1Char('(') + visitHistoryViewSql() + QStringLiteral(") h");
    s.where = where;
    s.params = params;
    s.key = QStringLiteral("VisitHistoryID");
    s.keyExpression = QStringLiteral("h.VisitHistoryID");
    s.keyDescending = true;
    return s;
}

} // namespace

QString visitHistoryViewSql()
{
    // Left joins from VisitHistory: the embedded engine has no RIGHT JOIN,
    // and the rows wanted are the history rows whether the account is there or not.
    return QStringLiteral("SELECT %1 FROM VisitHistory "
                          "LEFT JOIN Land ON Land.lanBarbarismCode = VisitHistory.visLandCode "
                          "LEFT JOIN StaffFile ON StaffFile.staID = Land.lanBarbarismCode")
        .arg(viewColumns({}));
}

// Grouping folds an account's many history rows into one. The login count comes from Land and is
// repeated on each joined row, so MIN picks that value where a sum would multiply it: three visits
// with count 7 give 7, not 21.
db::ResultSet visitAccounts(db::Connection& connection, const QString& userScope)
{
    const db::Dialect& dialect = connection.dialect();
    const db::SqlCondition visible = db::visibilityCondition(dialect, userScope);
    return connection.query(QStringLiteral("SELECT h.visLandCode AS visLandCode, h.lanName AS lanName, "
                                           "h.lanSimpleName AS lanSimpleName, MIN(h.lanLandDegree) AS lanLandDegree "
                                           "FROM (%1) h WHERE %2 "
                                           "GROUP BY h.visLandCode, h.lanName, h.lanSimpleName ORDER BY %3")
                                .arg(visitHistoryViewSql(), visible.sql,
                                     dialect.codePointOrder(QStringLiteral("h.visLandCode"))),
                            visible.params);
}

// Selects by account code only and applies no user scope.
db::ListStatement visitsOfAccount(const QString& landCode)
{
    return historyList(QStringLiteral("h.visLandCode = ?"), {landCode});
}

db::ListStatement visibleVisits(const db::Dialect& dialect, const QString& userScope)
{
    const db::SqlCondition visible =
        db::visibilityCondition(dialect, userScope, QStringLiteral("h.AllLeaderVsSelfCode"));
    return historyList(visible.sql, visible.params);
}

// The login count and times in Land stay as they are. The account drops out of visitAccounts,
// which starts from history rows.
void deleteVisitsOfAccount(db::Connection& connection, const QString& landCode)
{
    connection.execute(QStringLiteral("DELETE FROM VisitHistory WHERE visLandCode = ?"), {landCode});
}

void deleteAllVisits(db::Connection& connection)
{
    connection.execute(QStringLiteral("DELETE FROM VisitHistory"));
}

} // namespace kx::security
