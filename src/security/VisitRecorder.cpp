#include "security/VisitRecorder.h"

#include "data/ConnectionHolder.h"
#include "data/Session.h"
#include "db/Transaction.h"

namespace kx::security {

void RecordVisit(const QString& tableName, const QString& loginTime, const QString& exitTime)
{
    db::Connection& connection = db::mainConnection().get();
    const QString userCode = session().userCode;
    const db::Dialect& dialect = connection.dialect();
    // The running number and the new row in one writing transaction: two
    // program instances closing at once must not both take the same number.
    db::inTransaction(connection, [&] {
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

} // namespace kx::security
