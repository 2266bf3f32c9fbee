// Posting single rows: widths, defaults, generated keys, edit, cancel, delete.

#include "db/RowEditor.h"
#include "support/DbTest.h"

using kx::Currency;
using namespace kx::db;

namespace {

// Writes single rows through RowEditor and checks what the table then holds, on both database
// kinds. An editor is opened for one table, append() or edit() starts a change, setValue()
// collects values, and post() writes them and returns the key, while cancel() drops them. After
// post() the editor stays on the written row, so field() shows what was stored, including defaults
// and cut or rounded values. Tests that count rows expect their table to start empty.
class RowEditorTest : public kx::test::DbTest {};

TEST_P(RowEditorTest, AppendReadsBackGeneratedKeyAndDefaults)
{
    RowEditor first(conn(), QStringLiteral("Land"));
    first.append();
    first.setValue(QStringLiteral("lanBarbarismCode"), QStringLiteral("u1"));
    const qint64 key1 = value::toInt64(first.post());

    RowEditor second(conn(), QStringLiteral("land")); // table names ignore case
    second.append();
    second.setValue(QStringLiteral("LANBARBARISMCODE"), QStringLiteral("u2"));
    const qint64 key2 = value::toInt64(second.post());

    EXPECT_GT(key1, 0);
    // Keys have to grow with each insert, not merely differ.
    EXPECT_GT(key2, key1);
    EXPECT_EQ(second.field(QStringLiteral("LandID")).toInt64(), key2);
    // The test never sets this column, so the 60 can only come from the table's default, read back
    // after the insert.
    EXPECT_EQ(second.field(QStringLiteral("lanTimeLock")).toInt(), 60);
    EXPECT_EQ(second.field(QStringLiteral("lanTimeBackup")).toInt(), 0);
    EXPECT_EQ(second.field(QStringLiteral("lanLandDegree")).toInt(), 0);
    EXPECT_EQ(second.state(), RowEditor::State::Browse);
}

TEST_P(RowEditorTest, TableDefaultsOfMoneyCountersAndFlags)
{
    RowEditor order(conn(), QStringLiteral("SalesOrder"));
    order.append();
    // Nothing is set between append() and post(), so a row made of defaults alone must be
    // accepted.
    order.post();
    for (const char* column : {"salLogisticsCost", "salOtherCharges", "salYingShou", "salYiShou", "salShangQian"})
        EXPECT_EQ(order.field(QString::fromLatin1(column)).toCurrency(), Currency()) << column;
    for (const char* column : {"salPrint", "salDPrint", "salYn"}) {
        // These flags must hold a real 0, so null is ruled out before the number is compared.
        EXPECT_FALSE(order.field(QString::fromLatin1(column)).isNull()) << column;
        EXPECT_EQ(order.field(QString::fromLatin1(column)).toInt(), 0) << column;
    }
}

TEST_P(RowEditorTest, TextIsCutToColumnWidth)
{
    struct Case {
        const char* column;
        int width;
    };
    const Case cases[] = {{"staID", 50}, {"staSex", 2}, {"LeaderCode", 8}, {"staRemarks", 200}, {"AllLeaderCode", 200}};
    RowEditor row(conn(), QStringLiteral("StaffFile"));
    row.append();
    // Each text is five characters too long: staSex gets 7 and must keep 2. The character is a
    // single UTF-16 unit, so size() below counts characters.
    for (const Case& c : cases)
        row.setValue(QString::fromLatin1(c.column), QString(c.width + 5, QChar(0x5458))); // 员
    row.post();
    for (const Case& c : cases) {
        const QString stored = row.field(QString::fromLatin1(c.column)).toString();
        EXPECT_EQ(stored.size(), c.width) << c.column;
    }
    // A text that fits is kept whole.
    row.edit(row.key());
    row.setValue(QStringLiteral("staSex"), QStringLiteral("男"));
    row.post();
    EXPECT_EQ(row.field(QStringLiteral("staSex")).toString(), QStringLiteral("男"));
}

TEST_P(RowEditorTest, FixedPointIsRoundedToItsScale)
{
    RowEditor line(conn(), QStringLiteral("SalesOrderDetails"));
    line.append();
    line.setValue(QStringLiteral("sodSalesNumber"), QStringLiteral("2.345"));   // decimal(10,2)
    line.setValue(QStringLiteral("sodSalesPrice"), QStringLiteral("0.12345"));  // money
    line.setValue(QStringLiteral("sodCosts"), 3.1);
    line.post();
    // 2.345 lies halfway and goes up to 2.35, and 0.12345 goes up to 0.1235. Rounding halves to
    // even would give 2.34 and 0.1234. The column keeps two decimals; the last two zeros come from
    // toString(4).
    EXPECT_EQ(line.field(QStringLiteral("sodSalesNumber")).toCurrency().toString(4), QStringLiteral("2.3500"));
    EXPECT_EQ(line.field(QStringLiteral("sodSalesPrice")).toCurrency().toString(4), QStringLiteral("0.1235"));
    EXPECT_EQ(line.field(QStringLiteral("sodCosts")).toCurrency().toString(4), QStringLiteral("3.1000"));
}

TEST_P(RowEditorTest, EditChangesOnlyWhatWasSet)
{
    RowEditor row(conn(), QStringLiteral("CustomerFile"));
    row.append();
    row.setValue(QStringLiteral("cusID"), QStringLiteral("C1"));
    row.setValue(QStringLiteral("cusName"), QStringLiteral("张三"));
    row.setValue(QStringLiteral("AllLeaderVsSelfCode"), QStringLiteral(",TOP,S1,"));
    const QVariant key = row.post();

    // Somebody else changes a column meanwhile; our edit must not undo it.
    conn().execute(QStringLiteral("UPDATE CustomerFile SET AllLeaderVsSelfCode = ? WHERE ID = ?"), {QStringLiteral(",TOP,S2,"), key});

    RowEditor edit(conn(), QStringLiteral("CustomerFile"));
    edit.edit(key);
    // This is the only column set in this edit; the other values checked below must be those the
    // table held before post().
    edit.setValue(QStringLiteral("cus_staID"), QStringLiteral("S9"));
    edit.post();
    EXPECT_EQ(edit.field(QStringLiteral("cus_staID")).toString(), QStringLiteral("S9"));
    EXPECT_EQ(edit.field(QStringLiteral("AllLeaderVsSelfCode")).toString(), QStringLiteral(",TOP,S2,"));
    EXPECT_EQ(edit.field(QStringLiteral("cusName")).toString(), QStringLiteral("张三"));
}

TEST_P(RowEditorTest, CancelDropsPendingValues)
{
    RowEditor row(conn(), QStringLiteral("SupplierFile"));
    row.append();
    row.setValue(QStringLiteral("supID"), QStringLiteral("P1"));
    const QVariant key = row.post();
    row.edit(key);
    row.setValue(QStringLiteral("supName"), QStringLiteral("pending"));
    // While editing, field() shows the pending value, although nothing has been written yet.
    EXPECT_EQ(row.field(QStringLiteral("supName")).toString(), QStringLiteral("pending"));
    row.cancel();
    // After cancel() the loaded value is back, which is null because supName was never set. The
    // query below confirms that the table was not touched either.
    EXPECT_TRUE(row.field(QStringLiteral("supName")).isNull());
    EXPECT_TRUE(value::isNull(conn().scalar(QStringLiteral("SELECT supName FROM SupplierFile WHERE ID = ?"), {key})));

    RowEditor fresh(conn(), QStringLiteral("SupplierFile"));
    fresh.append();
    fresh.setValue(QStringLiteral("supID"), QStringLiteral("P2"));
    fresh.cancel();
    // Only P1 is counted: a cancelled append() leaves no row behind.
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM SupplierFile"))), 1);
}

TEST_P(RowEditorTest, RemoveDeletesTheLoadedRowOnly)
{
    RowEditor row(conn(), QStringLiteral("ProductFile"));
    for (const char* code : {"A", "B"}) {
        // One editor may append again after post(); it then stands on the newer row, so remove()
        // below deletes B and leaves A.
        row.append();
        row.setValue(QStringLiteral("proID"), QString::fromLatin1(code));
        row.post();
    }
    row.remove(); // B
    ResultSet rs = conn().query(QStringLiteral("SELECT proID FROM ProductFile"));
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs[QStringLiteral("proID")].toString(), QStringLiteral("A"));
}

TEST_P(RowEditorTest, MisuseIsReported)
{
    // An unknown table is already refused by the constructor, before any row is involved.
    EXPECT_THROW(RowEditor(conn(), QStringLiteral("NoSuchTable")), DbError);
    RowEditor row(conn(), QStringLiteral("StaffFile"));
    EXPECT_THROW(row.setValue(QStringLiteral("staID"), QStringLiteral("x")), DbError); // not editing
    EXPECT_THROW(row.post(), DbError);
    EXPECT_THROW(row.edit(12345), DbError); // no such row
    // The editor has to be in an edit state from here on; otherwise setValue() would throw for
    // that reason and the column checks would prove nothing.
    row.append();
    EXPECT_THROW(row.setValue(QStringLiteral("nosuch"), 1), DbError);
    EXPECT_THROW(row.setValue(QStringLiteral("ID"), 5), DbError); // generated
}

// Without this line the TEST_P bodies above would be compiled but not run.
KX_INSTANTIATE_BOTH_KINDS(RowEditorTest);

} // namespace
