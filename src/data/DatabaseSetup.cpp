/*
 * Creates the shop database on either engine and writes the reserved rows it starts with. Tables
 * and indexes come from the schema definitions, while the admin, staff and template rows are
 * spelled out here. Each reserved row is deleted by its key and then appended anew, so a repeated
 * run leaves no duplicates. On a server ensureServerDatabase has to come first, because the other
 * routines need a connection to a database that exists.
 */
#include "data/DatabaseSetup.h"

#include "data/Crypt.h"
#include "data/IniFile.h"
#include "db/RowEditor.h"
#include "db/Schema.h"
#include "db/Transaction.h"
#include "zip/Boxlet.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace kx::db {

// Matches names without regard to case but returns them in the schema's spelling and order.
// PostgreSQL folds unquoted names, so a reported "stafffile" comes back as "StaffFile".
QStringList existingSchemaTables(Connection& connection)
{
    // current_schema() limits the server's answer to the schema where unqualified CREATE
    // statements put their tables.
    const QString sql = connection.kind() == Kind::Embedded
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
        : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
    ResultSet rs = connection.query(sql);
    QStringList found;
    for (const TableDef& t : schemaTables()) {
        for (int r = 0; r < rs.rowCount(); ++r) {
            if (value::toText(rs.valueAt(r, 0)).compare(t.name, Qt::CaseInsensitive) == 0) {
                found << t.name;
                break;
            }
        }
    }
    return found;
}

bool holdsShopTables(Connection& connection)
{
    const QStringList tables = existingSchemaTables(connection);
    // This comparison is case-sensitive, and works because the list carries the schema's own
    // spelling.
    return tables.contains(QStringLiteral("Land")) && tables.contains(QStringLiteral("StaffFile"));
}

void createSchema(Connection& connection)
{
    Transaction tx(connection);
    const QStringList existing = existingSchemaTables(connection);
    // One existing table is enough to refuse, so a partly filled database is not topped up.
    if (!existing.isEmpty())
        throw DbError(QStringLiteral("数据库中已有数据表: %1").arg(existing.join(QStringLiteral(", "))));
    // Both engines can roll back CREATE statements, so a failure halfway needs no dropping of
    // single tables.
    for (const QString& statement : schemaDdl(connection.kind()))
        connection.execute(statement);
    tx.commit();
}

void addMissingIndexes(Connection& connection)
{
    // One read finds what is there, so a start with every index in place
    // writes nothing and locks no table.
    const QString sql = connection.kind() == Kind::Embedded
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")
        : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
    const ResultSet rs = connection.query(sql);
    QSet<QString> existing;
    // Lower case on both sides, since the server may report an index in folded form.
    for (int r = 0; r < rs.rowCount(); ++r)
        existing.insert(value::toText(rs.valueAt(r, 0)).toLower());
    QStringList missing;
    for (const TableDef& t : schemaTables()) {
        for (const IndexDef& i : t.indexes) {
            // IF NOT EXISTS covers an index that another connection creates after the read above.
            if (!i.unique && !existing.contains(i.name.toLower()))
                missing << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 %3")
                               .arg(i.name, t.name, i.terms(connection.kind()));
        }
    }
    if (missing.isEmpty())
        return;
    Transaction tx(connection);
    for (const QString& statement : missing)
        connection.execute(statement);
    tx.commit();
}

// Opens no transaction itself. Callers wrap it in one, otherwise a failure after the DELETE would
// leave no admin account.
void writeAdminAccount(Connection& connection, const QString& initialPassword)
{
    const QString admin = QStringLiteral("admin");
    connection.execute(QStringLiteral("DELETE FROM Land WHERE lanBarbarismCode = ?"), {admin});
    RowEditor row(connection, QStringLiteral("Land"));
    row.append();
    row.setValue(QStringLiteral("lanPassword"), CryptText(initialPassword, Encipher));
    row.setValue(QStringLiteral("lanBarbarismCode"), admin);
    row.setValue(QStringLiteral("lanVisitSetup"), 1);
    row.setValue(QStringLiteral("lanRecordVisit"), QStringLiteral("00000000"));
    row.setValue(QStringLiteral("lanElseVisit"), QString(""));
    row.setValue(QStringLiteral("lanEducePassWord"), CryptText(initialPassword, Encipher));
    row.setValue(QStringLiteral("lanName"), admin);
    row.setValue(QStringLiteral("lanSimpleName"), admin);
    row.post();
}

// Like writeAdminAccount, relies on the caller's transaction to keep the DELETE and the new row
// together.
void writeReservedStaff(Connection& connection)
{
    const QString code = QStringLiteral("00000000");
    connection.execute(QStringLiteral("DELETE FROM StaffFile WHERE staID = ?"), {code});
    RowEditor row(connection, QStringLiteral("StaffFile"));
    row.append();
    row.setValue(QStringLiteral("staID"), code);
    row.setValue(QStringLiteral("LeaderCode"), QStringLiteral("TOP"));
    row.setValue(QStringLiteral("staName"), code);
    row.setValue(QStringLiteral("staNameAbbreviation"), code);
    // Every code in these lists has a comma on both sides, so a search for ",00000000," cannot
    // match part of a longer code. The second list is the first plus the record's own code.
    row.setValue(QStringLiteral("AllLeaderCode"), QStringLiteral(",TOP,"));
    row.setValue(QStringLiteral("AllLeaderVsSelfCode"), QStringLiteral(",TOP,00000000,"));
    row.setValue(QStringLiteral("staRemarks"), QStringLiteral("系统保留代码"));
    row.post();
}

void resetAdminAccount(Connection& connection, const QString& password)
{
    inTransaction(connection, [&] {
        writeAdminAccount(connection, password);
        writeReservedStaff(connection);
    });
}

QString initialAdminPassword(const QString& settingsFile)
{
    const QString value = IniReadString(settingsFile, QStringLiteral("Security"), QStringLiteral("InitialAdminPassword"));
    // An entry that is present but empty counts as not set.
    return value.isEmpty() ? QStringLiteral("admin") : value;
}

QByteArray blankWaybillTemplate()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<WaybillTemplate version=\"1\">\n"
        "  <Page widthMm=\"230\" heightMm=\"127\"/>\n"
        "</WaybillTemplate>\n");
}

// Builds the archive through files in a scratch folder, which QTemporaryDir removes on return or
// on an exception.
void writeBlankWaybillTemplate(Connection& connection)
{
    const QString link = QStringLiteral("CRM_SALESORDERPRINT");
    const QString code = QStringLiteral("00000000");
    const QString photo = QStringLiteral("0");
    const QString name = QStringLiteral("空.fr3");

    // Attachments are stored as zip archives holding the file under its name.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DbError(QStringLiteral("无法创建临时文件夹"));
    const QString source = scratch.filePath(name);
    const QString archive = scratch.filePath(QStringLiteral("template.zip"));
    QFile file(source);
    // The byte count is compared as well, so a short write is caught before it is zipped.
    if (!file.open(QIODevice::WriteOnly) || file.write(blankWaybillTemplate()) != blankWaybillTemplate().size())
        throw DbError(QStringLiteral("无法写入临时文件 %1").arg(source));
    // Closing flushes Qt's buffer. zipFile opens the file by name and could otherwise read it
    // incomplete.
    file.close();
    if (!zipFile(QFile::encodeName(source).constData(), QFile::encodeName(archive).constData(), nullptr))
        throw DbError(QStringLiteral("无法压缩空白快递单模板"));
    QFile zipped(archive);
    if (!zipped.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取压缩文件 %1").arg(archive));

    // The old row goes only once the new archive is open for reading, so a failure in the file
    // steps leaves it untouched.
    connection.execute(
        QStringLiteral("DELETE FROM crm_blob WHERE bLinkTableName = ? AND bLinkCode = ? AND bIsPhoto = ?"),
        {link, code, photo});
    RowEditor row(connection, QStringLiteral("crm_blob"));
    row.append();
    row.setValue(QStringLiteral("bLinkTableName"), link);
    row.setValue(QStringLiteral("bLinkCode"), code);
    row.setValue(QStringLiteral("bIsPhoto"), photo);
    row.setValue(QStringLiteral("bLinkFileName"), name);
    row.setValue(QStringLiteral("bBlob"), zipped.readAll());
    row.setValue(QStringLiteral("bCompressStyle"), 1);
    row.post();
}

// createSchema opens its own Transaction inside this one, so the code depends on Transaction
// allowing nesting. Nothing is final until the outer commit.
void initializeDatabase(Connection& connection, const QString& initialAdminPassword)
{
    Transaction tx(connection);
    createSchema(connection);
    writeAdminAccount(connection, initialAdminPassword);
    writeReservedStaff(connection);
    writeBlankWaybillTemplate(connection);
    tx.commit();
}

bool ensureServerDatabase(const ConnectionParams& params)
{
    if (params.database.isEmpty())
        throw DbError(QStringLiteral("未指定数据库名"));
    ConnectionParams maintenance = params;
    // CREATE DATABASE has to be sent from a connection to some other database that already exists.
    maintenance.database = QStringLiteral("postgres");
    std::unique_ptr<Connection> server = openConnection(maintenance);
    if (!server->query(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {params.database}).isEmpty())
        return false;
    // A cluster created with a non-UTF-8 default still gets a UTF-8 database.
    const QString encoding = value::toText(server->scalar(
        QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = 'template1'")));
    // A database name cannot be a bound parameter, so it is quoted into the text. Quoting also
    // keeps its case, which the datname comparison above depends on.
    QString sql = QStringLiteral("CREATE DATABASE %1").arg(server->dialect().quoteIdentifier(params.database));
    // PostgreSQL accepts an encoding different from template1's only when copying template0, and
    // the C locale fits any encoding.
    if (encoding != QLatin1String("UTF8"))
        sql += QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
    // Runs outside a Transaction because PostgreSQL rejects CREATE DATABASE inside one.
    server->execute(sql);
    return true;
}

} // namespace kx::db
