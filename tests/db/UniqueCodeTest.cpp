// Record codes are unique in the database itself: two programs that both
// found a code free cannot both insert it, on both database kinds.

#include "db/Connection.h"
#include "db/RowEditor.h"
#include "support/DbTest.h"

using namespace kx::db;

namespace {

class UniqueCodeTest : public kx::test::DbTest {
protected:
    qint64 rowsWith(const QString& table, const QString& column, const QString& code)
    {
        return value::toInt64(
            conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {code}));
    }
};

struct CodeColumn {
    const char* table;
    const char* column;
};

const CodeColumn Codes[] = {
    {"StaffFile", "staID"},   {"CustomerFile", "cusID"}, {"ProductFile", "proID"},
    {"SupplierFile", "supID"}, {"SalesOrder", "salID"},  {"PurchaseOrder", "purID"},
};

// Each program tested the code and found it free; the one that inserts
// second is refused, and the refusal is recognisable as such.
TEST_P(UniqueCodeTest, SecondProgramWritingAnExistingCodeGetsAUniqueViolation)
{
    auto other = openConnection(database().params());
    for (const CodeColumn& c : Codes) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(c.table);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column);
        conn().execute(insert, {QStringLiteral("K1")});
        try {
            other->execute(insert, {QStringLiteral("K1")});
            ADD_FAILURE() << "the same code was inserted twice";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.what() << " [" << e.sqlState().toStdString() << "]";
            EXPECT_FALSE(e.isRetryable());
        }

        // Changing a row's code to one in use is refused the same way.
        other->execute(insert, {QStringLiteral("K2")});
        try {
            other->execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, column),
                           {QStringLiteral("K1"), QStringLiteral("K2")});
            ADD_FAILURE() << "a code was changed to one in use";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.what();
        }
        EXPECT_EQ(rowsWith(table, column, QStringLiteral("K1")), 1);
        EXPECT_EQ(rowsWith(table, column, QStringLiteral("K2")), 1);
        // The connection that was refused goes on working.
        EXPECT_EQ(other->execute(insert, {QStringLiteral("K3")}), 1);
    }
}

// A row whose code is written later (an order takes its ID as code) holds
// null meanwhile, however it was started; any number of such rows coexist.
TEST_P(UniqueCodeTest, RowsWithoutACodeYetHoldNull)
{
    for (const CodeColumn& c : Codes) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(c.table);
        for (const QVariant& code : {QVariant(), QVariant(QString()), QVariant(QStringLiteral(""))}) {
            RowEditor row(conn(), table);
            row.append();
            if (code.isValid())
                row.setValue(column, code);
            row.post();
            EXPECT_TRUE(row.field(column).isNull());
        }
        conn().execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
        EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(table, column))), 4);

        // The code written after the insert is held to the same rule.
        RowEditor first(conn(), table);
        first.edit(conn().scalar(QStringLiteral("SELECT MIN(ID) FROM %1").arg(table)));
        first.setValue(column, QStringLiteral("N1"));
        first.post();
        RowEditor second(conn(), table);
        second.edit(conn().scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)));
        second.setValue(column, QStringLiteral("N1"));
        try {
            second.post();
            ADD_FAILURE() << "two rows got the same code";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.what();
        }
    }
}

// Only a duplicate key counts: other failures and lookup columns that many
// rows share are not reported as one.
TEST_P(UniqueCodeTest, OtherErrorsAndSharedLookupCodesAreNotUniqueViolations)
{
    try {
        conn().execute(QStringLiteral("INSERT INTO NoSuchTable (x) VALUES (?)"), {1});
        ADD_FAILURE() << "no error";
    } catch (const SqlError& e) {
        EXPECT_FALSE(e.isUniqueViolation());
    }
    for (int i = 0; i < 2; ++i) {
        conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID) VALUES (?)"), {QStringLiteral("O1")});
        conn().execute(QStringLiteral("INSERT INTO CustomerFile (cus_staID) VALUES (?)"), {QStringLiteral("S1")});
    }
    EXPECT_EQ(rowsWith(QStringLiteral("SalesOrderDetails"), QStringLiteral("sod_salID"), QStringLiteral("O1")), 2);
    EXPECT_EQ(rowsWith(QStringLiteral("CustomerFile"), QStringLiteral("cus_staID"), QStringLiteral("S1")), 2);
}

KX_INSTANTIATE_BOTH_KINDS(UniqueCodeTest);

} // namespace
