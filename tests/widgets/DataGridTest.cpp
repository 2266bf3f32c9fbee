/*
 * Checks how a grid turns column definitions and a result set into cell text, model roles,
 * selection, signals and an export table. Most tests use the fixture, which sets the definitions
 * first and then loads three customers, so they begin with a filled grid whose current row is 0.
 * Definitions and fields are matched by name regardless of case, and one definition has no field
 * at all. Tests then reload, hide or replace columns and look at the grid, its model or its export
 * again. The date and number tests bring their own input and need no fixture.
 */
#include "widgets/DataGrid.h"

#include "support/QtPrinters.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kx::widgets {
namespace {

// The raw value counts ten-thousandths: 12345678910 is 1234567.8910 and -5000 is -0.5.
QVariant money(std::int64_t raw)
{
    return QVariant::fromValue(Currency::fromRaw(raw));
}

// Customers as the database returns them (PostgreSQL folds names to lower
// case), shown through definitions spelled the system's way.
db::ResultSet customers(int rows = 3)
{
    std::vector<QVariantList> data;
    // The rows differ on purpose: a negative amount, a null amount with a null flag, and a flag of
    // 5 that is only reached when at least four rows are asked for.
    const QVariantList all[] = {
        {QStringLiteral("C001"), QStringLiteral("张三"), money(12345678910), QStringLiteral("秘"), qlonglong(1)},
        {QStringLiteral("C002"), QStringLiteral("李四"), money(-5000), QStringLiteral("密"), qlonglong(0)},
        {QStringLiteral("C003"), QStringLiteral("王五"), QVariant(), QStringLiteral("隐"), QVariant()},
        {QStringLiteral("C004"), QStringLiteral("赵六"), money(0), QString(), qlonglong(5)},
    };
    // Beyond four rows the data repeats from C001; zero rows give an empty result set that still
    // has its field names.
    for (int r = 0; r < rows; ++r)
        data.push_back(all[r % 4]);
    return db::ResultSet({"cusid", "cusname", "cusmoney", "cussecret", "cusvip"}, std::move(data));
}

// Positions in customerColumns(), so both must keep the same order. Missing is the last one, which
// makes Missing + 1 a column outside the grid.
enum Col { Id, Name, Money, Secret, Vip, Missing };

QList<GridColumn> customerColumns()
{
    GridColumn secret{QStringLiteral("cusSecret"), QStringLiteral("密码")};
    // Hiding affects the view and the export only; displayText() still returns the text of this
    // column.
    secret.visible = false;
    GridColumn vip{QStringLiteral("cusVip"), QStringLiteral("会员")};
    vip.checkBox = true;
    return {{QStringLiteral("cusID"), QStringLiteral("编号")},
            {QStringLiteral("CUSNAME"), QStringLiteral("名称")},
            {QStringLiteral("cusMoney"), QStringLiteral("余额"), QString::fromLatin1(MoneyDisplayFormat)},
            secret,
            vip,
            {QStringLiteral("cusFax"), QStringLiteral("传真")}};
}

// GoogleTest builds a new fixture for each test, so hidden columns, widths and reloads in one test
// do not reach the next.
class DataGridTest : public ::testing::Test {
protected:
    DataGridTest()
    {
        grid.setColumns(customerColumns());
        grid.setResultSet(customers());
    }

    // Asks the model directly, the way a view does, so that its roles can be compared with what
    // displayText() says.
    QVariant data(int row, int column, int role) const
    {
        return grid.model()->data(grid.model()->index(row, column), role);
    }

    DataGrid grid;
};

TEST_F(DataGridTest, ShowsFieldsWhateverTheirCaseWithTheDisplayFormat)
{
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.displayText(0, Id), QStringLiteral("C001"));
    EXPECT_EQ(grid.displayText(1, Name), QStringLiteral("李四"));
    EXPECT_EQ(grid.displayText(0, Money), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(grid.displayText(1, Money), QStringLiteral("-0.50"));
    // A null amount shows as empty text, not as 0.00.
    EXPECT_EQ(grid.displayText(2, Money), QString());
    EXPECT_EQ(grid.displayText(0, Secret), QStringLiteral("秘"));
    // What the view is handed matches.
    EXPECT_EQ(data(0, Money, Qt::DisplayRole).toString(), QStringLiteral("1,234,567.89"));
    // The alignment is a set of flags that may also hold a vertical part, so only the horizontal
    // bit is tested.
    EXPECT_TRUE(data(0, Money, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(data(0, Name, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    EXPECT_EQ(grid.model()->headerData(Money, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("余额"));
}

// A stored date-time shows as its date on one line; nothing wraps.
TEST(DataGridDates, DateColumnsShowTheDateOnOneLine)
{
    DataGrid grid;
    grid.setColumns({{QStringLiteral("staInDate"), QStringLiteral("入职"), QString::fromLatin1(DateDisplayFormat)},
                     {QStringLiteral("staRemarks"), QStringLiteral("备注")}});
    // Both columns hold the same text in the first row, which shows that the column's format
    // shortens the date and not the look of the value.
    grid.setResultSet(db::ResultSet({"stainDate", "staremarks"},
                                    {{QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-01-15 00:00:00")},
                                     {QVariant(), QStringLiteral("x")}}));
    EXPECT_EQ(grid.displayText(0, 0), QStringLiteral("2024-01-15"));
    EXPECT_EQ(grid.displayText(0, 1), QStringLiteral("2024-01-15 00:00:00"));
    EXPECT_EQ(grid.displayText(1, 0), QString());
    EXPECT_FALSE(grid.wordWrap());
}

// Rounded quantities and shares: whatever type the value arrives as (an
// amount, a whole number, a floating share), halves away from zero, no "-0".
TEST(DataGridNumbers, WholeAndPercentFormats)
{
    const QString whole = QString::fromLatin1(WholeDisplayFormat);
    const QString percent = QString::fromLatin1(PercentDisplayFormat);
    const QString grouped = QString::fromLatin1(GroupedPercentDisplayFormat);
    // Worked cases: 1234567.5 becomes 1,234,568 and -1234.5 becomes -1,235, while -0.4 rounds to a
    // plain 0. Percent formats only append the sign and do not multiply by 100, so 33.33333 gives
    // 33.33%. Null gives empty text, and text that is no number passes through unchanged.
    const struct {
        QVariant value;
        QString format;
        const char* expected;
    } cases[] = {
        {money(12345675000), whole, "1,234,568"},
        {money(-12345000), whole, "-1,235"},
        {money(-4000), whole, "0"},
        {QVariant::fromValue(qlonglong(999)), whole, "999"},
        {QVariant(-1000.5), whole, "-1,001"},
        {QVariant(33.33333), percent, "33.33%"},
        {QVariant(12345.675), percent, "12345.68%"},
        {QVariant(12345.675), grouped, "12,345.68%"},
        {QVariant(-0.5), grouped, "-0.50%"},
        {QVariant(), grouped, ""},
        {QVariant(QStringLiteral("n/a")), whole, "n/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCell(c.value, c.format), QString::fromUtf8(c.expected)) << c.value.toString().toStdString();
}

TEST_F(DataGridTest, AFieldMissingFromTheResultSetShowsEmptyCells)
{
    for (int r = 0; r < grid.rowCount(); ++r) {
        EXPECT_EQ(grid.displayText(r, Missing), QString());
        EXPECT_EQ(data(r, Missing, Qt::DisplayRole).toString(), QString());
    }
    // A column or row just past the end (row 3 of three) gives empty text as well.
    EXPECT_EQ(grid.displayText(0, Missing + 1), QString());
    EXPECT_EQ(grid.displayText(3, Id), QString());
}

TEST_F(DataGridTest, CheckColumnsShowCheckStatesOfAnyNonZeroNumber)
{
    EXPECT_EQ(data(0, Vip, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(data(1, Vip, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // Null and 0 look alike as a box, but displayText() tells them apart below: 0 reads as no,
    // null as empty.
    EXPECT_EQ(data(2, Vip, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_FALSE(data(0, Vip, Qt::DisplayRole).isValid()); // the box only, no "1"
    EXPECT_FALSE(data(0, Name, Qt::CheckStateRole).isValid());
    EXPECT_EQ(grid.displayText(0, Vip), QStringLiteral("是"));
    EXPECT_EQ(grid.displayText(1, Vip), QStringLiteral("否"));
    EXPECT_EQ(grid.displayText(2, Vip), QString());
    // The fourth row holds 5, so a test for exactly 1 would fail here.
    grid.setResultSet(customers(4));
    EXPECT_EQ(data(3, Vip, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
}

TEST_F(DataGridTest, IsReadOnlyWithOneSelectedRow)
{
    for (int c = Id; c <= Missing; ++c) {
        const Qt::ItemFlags flags = grid.model()->flags(grid.model()->index(0, c));
        // Without the user-checkable flag a click on a check column cannot toggle the box.
        EXPECT_FALSE(flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) << c;
    }
    grid.setCurrentRow(1);
    // Even selecting all must leave just the current row selected.
    grid.selectAll();
    const QModelIndexList rows = grid.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 1);
}

TEST_F(DataGridTest, HiddenColumnsStayHiddenAcrossReloads)
{
    EXPECT_TRUE(grid.isColumnHidden(Secret));
    EXPECT_FALSE(grid.isColumnHidden(Name));
    // A width set on the view, not in the definitions, has to survive the reload too.
    grid.setColumnWidth(Name, 177);
    grid.setResultSet(customers(2));
    EXPECT_TRUE(grid.isColumnHidden(Secret));
    EXPECT_EQ(grid.columnWidth(Name), 177);

    // The field may be given in a spelling other than that of its definition, here cusSecret.
    grid.setColumnVisible(QStringLiteral("cussecret"), true);
    EXPECT_FALSE(grid.isColumnHidden(Secret));
    grid.setColumnVisible(QStringLiteral("CUSNAME"), false);
    grid.setResultSet(customers());
    EXPECT_TRUE(grid.isColumnHidden(Name));
    // columns() reports the visibility as changed since, not as it was passed to setColumns().
    EXPECT_FALSE(grid.columns()[Name].visible);
}

TEST_F(DataGridTest, ExportTableHasTheVisibleColumnsAndEveryRow)
{
    // A current row is set to show that it does not narrow the export to that row.
    grid.setCurrentRow(1);
    const ExportTable table = grid.exportTable();
    QStringList captions;
    for (const ExportColumn& c : table.columns)
        captions << c.caption;
    // The hidden column is left out, so from here on index 3 is the check column and index 4 the
    // one without a field; the Col values no longer fit.
    EXPECT_EQ(captions, (QStringList{"编号", "名称", "余额", "会员", "传真"}));
    EXPECT_EQ(table.columns[2].displayFormat, QString::fromLatin1(MoneyDisplayFormat));

    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][0].toString(), QStringLiteral("C001"));
    EXPECT_EQ(table.rows[0][2].value<Currency>(), Currency::fromRaw(12345678910)); // the value, not the text
    EXPECT_EQ(table.rows[0][3].metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(table.rows[0][3].toBool());
    // A null flag is exported as null and not turned into false.
    EXPECT_TRUE(table.rows[2][3].isNull());
    EXPECT_TRUE(table.rows[1][4].isNull());
    EXPECT_EQ(table.displayText(1, 2), QStringLiteral("-0.50"));
    EXPECT_EQ(table.displayText(0, 3), QStringLiteral("是"));

    // The order the user dragged the columns into is the order exported.
    grid.horizontalHeader()->moveSection(Money, Id);
    // The amount moved from the third place to the first, ahead of the code column.
    EXPECT_EQ(grid.exportTable().columns[0].caption, QStringLiteral("余额"));
}

TEST_F(DataGridTest, SetResultSetKeepsTheCurrentRowAndSignalsOnce)
{
    EXPECT_EQ(grid.currentRow(), 0); // the first load starts on the first row
    grid.setCurrentRow(2);
    QSignalSpy spy(&grid, &DataGrid::currentRowChanged);

    // Starting from row 2: four and three rows keep it, one row pulls the cursor back to the last
    // row left, none gives -1, and rows after an empty grid start at 0 again. Each load signals
    // once, even if the row number stays the same.
    const struct {
        int rows;
        int current;
    } steps[] = {{4, 2}, {3, 2}, {1, 0}, {0, -1}, {2, 0}};
    for (const auto& step : steps) {
        spy.clear();
        grid.setResultSet(customers(step.rows));
        EXPECT_EQ(grid.currentRow(), step.current) << step.rows;
        ASSERT_EQ(spy.count(), 1) << step.rows;
        EXPECT_EQ(spy[0][0].toInt(), step.current);
        EXPECT_EQ(grid.selectionModel()->selectedRows().size(), step.current < 0 ? 0 : 1);
    }
    spy.clear();
    grid.setResultSet(customers(0));
    grid.setResultSet(customers(0));
    EXPECT_EQ(spy.count(), 1); // empty to empty says nothing
}

TEST_F(DataGridTest, SignalsEachChangeOfTheCurrentRow)
{
    QSignalSpy spy(&grid, &DataGrid::currentRowChanged);
    grid.setCurrentRow(2);
    grid.setCurrentRow(2);
    grid.setCurrentRow(7); // outside: ignored
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Up);
    grid.setCurrentRow(-1);
    // The three signals are the move to 2, the Up key to 1 and the clearing to -1. Repeating row 2
    // and asking for row 7 add none.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toInt(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 1);
    EXPECT_EQ(spy[2][0].toInt(), -1);
    EXPECT_EQ(grid.currentRow(), -1);
}

TEST_F(DataGridTest, TheCursorNeverRestsOnAHiddenColumn)
{
    grid.setColumnVisible(QStringLiteral("cusID"), false);
    grid.setCurrentRow(1);
    // With the first column hidden, the cursor goes to the next one that is shown.
    EXPECT_EQ(grid.currentIndex().column(), Name);
}

TEST_F(DataGridTest, NewColumnsKeepTheRows)
{
    grid.setCurrentRow(1);
    QList<GridColumn> columns = customerColumns();
    columns.removeAt(Id);
    grid.setColumns(columns);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.displayText(0, 0), QStringLiteral("张三"));
    // Removing the first definition moves every later column one place left, and the hidden one
    // stays hidden there.
    EXPECT_TRUE(grid.isColumnHidden(Secret - 1));
}

} // namespace
} // namespace kx::widgets
