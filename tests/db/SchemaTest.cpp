// The schema: every table on both kinds, and the reserved rows.

#include "data/Crypt.h"
#include "data/DatabaseSetup.h"
#include "db/Schema.h"
#include "support/DbTest.h"
#include "zip/Boxlet.h"

#include <QFile>

using namespace kx::db;

namespace {

// Adds nothing to DbTest; it exists so that the tests below carry their own suite name, which the
// instantiation macro further down runs for both database kinds.
class SchemaTest : public kx::test::DbTest {};

// Compares the declared tables with the real database by selecting each declared column by name. A
// column the database lacks makes the query itself fail, so the count at the end only confirms
// that the result has the width that was asked for.
TEST_P(SchemaTest, EveryColumnOfEveryTableExists)
{
    // Both counts are fixed numbers, so a table added to the schema needs both lines changed. The
    // first counts the definitions, the second what the connection finds in the database.
    ASSERT_EQ(schemaTables().size(), 17u);
    EXPECT_EQ(existingSchemaTables(conn()).size(), 17);
    for (const TableDef& t : schemaTables()) {
        QStringList columns;
        for (const ColumnDef& c : t.columns)
            columns << c.name;
        // The condition is false for any row, so nothing is fetched, yet the database still has to
        // resolve the table and each column name. The test therefore works on empty tables.
        ResultSet rs = conn().query(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns.join(QStringLiteral(", ")), t.name));
        EXPECT_EQ(rs.columnCount(), columns.size()) << t.name.toStdString();
    }
}

TEST_P(SchemaTest, CreatingTwiceIsRefused)
{
    // The fixture's database already holds the schema, as the test above relies on, so this single
    // call is the second creation.
    EXPECT_THROW(createSchema(conn()), DbError);
}

// Each writer runs twice before anything is read, so the row counts of 1 below show that a
// repeated call does not add a second reserved row.
TEST_P(SchemaTest, ReservedRowsAreWrittenLikeTheAdminReset)
{
    writeAdminAccount(conn(), QStringLiteral("初始Pw"));
    writeAdminAccount(conn(), QStringLiteral("初始Pw")); // again: still one admin row
    writeReservedStaff(conn());
    writeReservedStaff(conn());

    ResultSet admin = conn().query(QStringLiteral("SELECT * FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("admin")});
    ASSERT_EQ(admin.rowCount(), 1);
    // Both password columns hold enciphered text, so they are deciphered before the comparison.
    // One argument fills the two of them, and its Chinese characters show that text outside ASCII
    // survives the round trip.
    EXPECT_EQ(kx::CryptText(admin[QStringLiteral("lanPassword")].toString(), kx::Decipher), QStringLiteral("初始Pw"));
    EXPECT_EQ(kx::CryptText(admin[QStringLiteral("lanEducePassWord")].toString(), kx::Decipher), QStringLiteral("初始Pw"));
    EXPECT_EQ(admin[QStringLiteral("lanVisitSetup")].toInt(), 1);
    EXPECT_EQ(admin[QStringLiteral("lanRecordVisit")].toString(), QStringLiteral("00000000"));
    // Qt treats a null and an empty QString as equal, so this accepts either in the column.
    EXPECT_EQ(admin[QStringLiteral("lanElseVisit")].toString(), QString());
    EXPECT_EQ(admin[QStringLiteral("lanName")].toString(), QStringLiteral("admin"));
    EXPECT_EQ(admin[QStringLiteral("lanSimpleName")].toString(), QStringLiteral("admin"));
    EXPECT_EQ(admin[QStringLiteral("lanTimeLock")].toInt(), 60);
    EXPECT_EQ(admin[QStringLiteral("lanTimeBackup")].toInt(), 0);

    ResultSet staff = conn().query(QStringLiteral("SELECT * FROM StaffFile WHERE staID = ?"), {QStringLiteral("00000000")});
    ASSERT_EQ(staff.rowCount(), 1);
    EXPECT_EQ(staff[QStringLiteral("LeaderCode")].toString(), QStringLiteral("TOP"));
    EXPECT_EQ(staff[QStringLiteral("staName")].toString(), QStringLiteral("00000000"));
    EXPECT_EQ(staff[QStringLiteral("staNameAbbreviation")].toString(), QStringLiteral("00000000"));
    EXPECT_EQ(staff[QStringLiteral("AllLeaderCode")].toString(), QStringLiteral(",TOP,"));
    // This chain is AllLeaderCode with the row's own code and a comma appended: ",TOP," becomes
    // ",TOP,00000000,". The commas at both ends let a code be searched for as a whole.
    EXPECT_EQ(staff[QStringLiteral("AllLeaderVsSelfCode")].toString(), QStringLiteral(",TOP,00000000,"));
    EXPECT_EQ(staff[QStringLiteral("staRemarks")].toString(), QStringLiteral("系统保留代码"));
}

TEST_P(SchemaTest, BlankWaybillTemplateIsStoredUnderItsTriple)
{
    writeBlankWaybillTemplate(conn());
    writeBlankWaybillTemplate(conn());
    ResultSet rs = conn().query(
        QStringLiteral("SELECT * FROM crm_blob WHERE bLinkTableName = ? AND bLinkCode = ? AND bIsPhoto = ?"),
        {QStringLiteral("CRM_SALESORDERPRINT"), QStringLiteral("00000000"), QStringLiteral("0")});
    // Two writes under the same three values leave one row. The assertion stops the test here if
    // not, since the checks below read that row.
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs[QStringLiteral("bLinkFileName")].toString(), QStringLiteral("空.fr3"));
    EXPECT_EQ(rs[QStringLiteral("bCompressStyle")].toInt(), 1);

    // The blob is a zip archive holding the template under its name.
    kx::test::TempDir dir;
    const QString archive = dir.file(QStringLiteral("t.zip"));
    QFile zipped(archive);
    ASSERT_TRUE(zipped.open(QIODevice::WriteOnly));
    zipped.write(rs[QStringLiteral("bBlob")].toBytes());
    // Closing flushes the buffered bytes to disk; unZip opens the archive by path and could
    // otherwise find it incomplete.
    zipped.close();
    ASSERT_TRUE(unZip(QFile::encodeName(archive).constData(), QFile::encodeName(dir.path()).constData(), nullptr));
    QFile extracted(dir.file(QStringLiteral("空.fr3")));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    // Compares bytes, so the template has to come out of the archive exactly as it went in.
    EXPECT_EQ(extracted.readAll(), blankWaybillTemplate());
}

KX_INSTANTIATE_BOTH_KINDS(SchemaTest);

// Needs no connection, unlike the tests above: it checks the definitions against each other, so it
// is a plain TEST that runs once.
TEST(SchemaDefinition, KeysAndIndexesNameRealColumns)
{
    for (const TableDef& t : schemaTables()) {
        const ColumnDef* key = t.column(t.keyColumn);
        // An unknown column name yields a null pointer, so this has to stop the test before the
        // type is read through it.
        ASSERT_NE(key, nullptr) << t.name.toStdString();
        EXPECT_EQ(key->type, ColumnType::AutoId) << t.name.toStdString();
        for (const IndexDef& i : t.indexes)
            for (const QString& c : i.columns)
                EXPECT_NE(t.column(c), nullptr) << t.name.toStdString() << "." << c.toStdString();
    }
    // The join and lookup codes are indexed.
    const std::pair<const char*, const char*> indexed[] = {
        {"StaffFile", "staID"}, {"CustomerFile", "cusID"}, {"CustomerFile", "cus_staID"}, {"SalesOrder", "salID"},
        {"SalesOrderDetails", "sod_salID"}, {"SalesOrderPayments", "sop_salID"}, {"PurchaseOrder", "purID"},
        {"PurchaseOrderDetails", "pod_purID"}, {"PurchaseOrderPayments", "pop_purID"}, {"PurchaseOrder", "pur_Auto_salID"},
        {"SalesOrderDetails", "sodID"}, {"TaoBaoSell", "tao_salID"}, {"TaoBaoSellDetails", "tao_sodID"},
        {"TaoBaoSellCustomer", "tao_cusID"}, {"TaoBaoSellProduct", "tao_proID"}, {"crm_blob", "bLinkTableName"},
        {"CustomerFile", "cusNameAbbreviation"}, {"ProductFile", "proNameAbbreviation"},
        {"SupplierFile", "supNameAbbreviation"},
        // The order list's filters.
        {"SalesOrder", "salDate"}, {"SalesOrder", "salStatus"}, {"SalesOrder", "salSendStatus"},
        {"SalesOrder", "salLogisticsCarrier"}, {"SalesOrder", "salLogisticsNumber"},
    };
    // A column counts as indexed only when it comes first in an index, because a later position
    // does not serve a lookup by that column alone. Case is ignored in the comparison. An index
    // without columns would break constFirst().
    for (const auto& [table, column] : indexed) {
        const TableDef* t = findTable(QString::fromLatin1(table));
        ASSERT_NE(t, nullptr) << table;
        bool found = false;
        for (const IndexDef& i : t->indexes)
            found = found || i.columns.constFirst().compare(QString::fromLatin1(column), Qt::CaseInsensitive) == 0;
        EXPECT_TRUE(found) << table << "." << column;
    }
}

} // namespace
