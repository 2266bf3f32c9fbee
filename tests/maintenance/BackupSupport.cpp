/*
 * Supplies the backup tests with known rows, a fixed set of changes to them and a text form of the
 * schema's tables by which two states can be compared. The usual order is fill, dump, back up,
 * change, restore and dump again. changeBackupRows relies on the codes and numbers that
 * fillBackupRows writes, so the two must be altered together.
 */
#include "BackupSupport.h"

#include "db/Schema.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace kx::test {

void fillBackupRows(db::Connection& c)
{
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    // Odd rows get null remarks, rows 2 and 4 a text with both kinds of quote. The blobs grow with
    // i: 256 bytes repeated 40 times make 10240 bytes for row 1, and 51200 for row 5.
    for (int i = 1; i <= 5; ++i) {
        c.execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode, lanName, lanTimeLock, lanRemarks) VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("u%1").arg(i), QStringLiteral("用户%1").arg(i), 30 * i,
                   i % 2 ? QVariant() : QVariant(QStringLiteral("备注'%1\"").arg(i))});
        c.execute(QStringLiteral("INSERT INTO VisitHistory (visTableName, visLandCode, visLandDate, visVisitDegree) "
                                 "VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("订单"), QStringLiteral("u%1").arg(i),
                   QDateTime(QDate(2026, 3, i), QTime(8, i, 0)), i});
        c.execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode, bLinkFileName, bBlob) VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("Land"), QString::number(i), QStringLiteral("图%1.png").arg(i),
                   everyByte.repeated(i * 40)});
    }
}

void changeBackupRows(db::Connection& c)
{
    c.execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode, lanName) VALUES (?, ?)"), {QStringLiteral("new"), QStringLiteral("新")});
    c.execute(QStringLiteral("UPDATE Land SET lanTimeLock = ?, lanRemarks = ? WHERE lanBarbarismCode = ?"),
              {999, QStringLiteral("changed"), QStringLiteral("u1")});
    // Takes away the visits of degree 3, 4 and 5 and leaves 1 and 2.
    c.execute(QStringLiteral("DELETE FROM VisitHistory WHERE visVisitDegree > ?"), {2});
    c.execute(QStringLiteral("UPDATE crm_blob SET bBlob = ? WHERE bLinkCode = ?"), {QByteArray("x"), QStringLiteral("3")});
    c.execute(QStringLiteral("DELETE FROM crm_blob WHERE bLinkCode = ?"), {QStringLiteral("5")});
}

QStringList dumpTables(db::Connection& c)
{
    QStringList lines;
    for (const db::TableDef& table : db::schemaTables()) {
        // The schema's names, unquoted as the program writes them (the
        // server folds them to lower case).
        const db::ResultSet rows =
            c.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table.name, table.keyColumn));
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList values;
            for (int col = 0; col < rows.columnCount(); ++col) {
                const QVariant v = rows.valueAt(r, col);
                // A null gets a mark of its own so that it does not read like an empty text. A
                // binary value is shown as its hash, which keeps the line short and still tells
                // when a single byte differs.
                values << (v.isNull() ? QStringLiteral("<null>")
                           : v.metaType().id() == QMetaType::QByteArray
                               ? QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha256).toHex())
                               : v.toString());
            }
            lines << table.name + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return lines;
}

} // namespace kx::test
