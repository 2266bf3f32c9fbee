#include "security/VisitRecorder.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "db/Transaction.h"

namespace kx::security {

void RecordVisit(db::Connection& connection, const QString& userCode, const QString& tableName,
                 const QString& loginTime, const QString& exitTime)
{
    const db::Dialect& dialect = connection.dialect();
    // The running number and the new row in one writing transaction that
    // keeps other writers of the table out until it ends: two program
    // instances closing at once must not both read the same maximum.
    db::inTransaction(connection, [&] {
        const QString lock = dialect.lockTableForWritingSql(QStringLiteral("VisitHistory"));
        if (!lock.isEmpty())
            connection.execute(lock);
        const QVariant last = connection.scalar(
            QStringLiteral("SELECT MAX(visVisitDegree) FROM VisitHistory WHERE visLandCode = ? AND visTableName = ?"),
            {userCode, tableName});
        const qint64 degree = (last.isNull() ? 0 : last.toLongLong()) + 1;
        connection.execute(QStringLiteral("INSERT INTO VisitHistory (visTableName, visLandCode, visLandDate, "
                                          "visExitDate, visVisitDegree) VALUES (?, ?, %1, %2, ?)")
                               .arg(dialect.textToDateTime(QStringLiteral("?")),
                                    dialect.textToDateTime(QStringLiteral("?"))),
                           {tableName, userCode, loginTime, exitTime, degree});
    });
}

void RecordVisit(const QString& tableName, const QString& loginTime, const QString& exitTime)
{
    RecordVisit(db::mainConnection().get(), session().userCode, tableName, loginTime, exitTime);
}

} // namespace kx::security
