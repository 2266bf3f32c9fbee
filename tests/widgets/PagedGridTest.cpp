// The grid on a paged list: sorting by a click on a column title, footer
// totals, the cursor across the background key read, and export.

#include "data/GridExport.h"
#include "db/Transaction.h"
#include "support/DbTest.h"
#include "support/TempDir.h"
#include "widgets/DataGrid.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kx;
using namespace kx::widgets;

namespace {

// More than three pages of products.
constexpr int Rows = 3 * db::PagedList::PageRows + 20;

// Fills the product table with known rows and shows an empty grid on it; each test sets the
// statement itself, so it can look at the grid before loading has finished.
class PagedGridTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // One transaction spans all the inserts, so the rows are not committed one by one.
        db::inTransaction(conn(), [&] {
            // Costs jump about between -5.0000 and 5.0002, so their order differs from the
            // insertion order: the first is -5.0000, the second -4.2423. Names repeat every 500
            // rows, for instance at 0 and 500, so sorting by name leaves ties that only the ID
            // settles.
            for (int i = 0; i < Rows; ++i) {
                const Currency cost = Currency::fromRaw((i * 7577) % 100003 - 50000);
                conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proCosts) VALUES (?, ?, ?)"),
                               {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                                QString(QChar(0x4E00 + (i * 31) % 500)), QVariant::fromValue(cost)});
                // Summed here apart from the database, to compare with the footer later.
                total_ += cost;
            }
        });
        GridColumn cost{QStringLiteral("proCosts"), QStringLiteral("成本"), QString::fromLatin1(MoneyDisplayFormat)};
        grid_.setColumns({{QStringLiteral("ID"), QStringLiteral("ID")},
                          {QStringLiteral("proID"), QStringLiteral("产品代码")},
                          {QStringLiteral("proName"), QStringLiteral("产品名称")},
                          cost});
        grid_.resize(600, 400);
        grid_.show();
    }

    static db::ListStatement products()
    {
        db::ListStatement s;
        s.from = QStringLiteral("ProductFile");
        return s;
    }

    // The tests call this after waitUntilLoaded(), so that it covers the whole list and not just
    // the first page.
    QStringList shown(const QString& field)
    {
        QStringList values;
        for (int r = 0; r < grid_.rowCount(); ++r)
            values << db::value::toText(grid_.value(r, field));
        return values;
    }

    // The product codes in the order of an independent statement.
    QStringList codesOrderedBy(const QString& order)
    {
        const db::ResultSet rs = conn().query(QStringLiteral("SELECT proID FROM ProductFile ORDER BY ") + order);
        QStringList codes;
        for (int r = 0; r < rs.rowCount(); ++r)
            codes << db::value::toText(rs.valueAt(r, 0));
        return codes;
    }

    DataGrid grid_;
    Currency total_;
};

TEST_P(PagedGridTest, AClickOnAColumnTitleSortsInSqlAndKeepsTheCurrentRecord)
{
    grid_.setStatement(conn(), products());
    grid_.waitUntilLoaded();
    // Three pages and 15 rows down, so the record lies on the fourth page and each new order has
    // to find it again by its key, not by its row number.
    grid_.setCurrentRow(Rows - 5);
    const std::optional<qint64> current = grid_.currentKey();

    struct Click {
        const char* field;
        int column;
        const char* order; // the same order, independently
        Qt::SortOrder indicator;
    };
    // The dialect supplies the expression for ordering text by code point, so the expected order
    // does not hang on the collation of either database.
    const QString textOrder = conn().dialect().codePointOrder(QStringLiteral("proName"));
    // The first click on a title sorts ascending, a second on the same title descending, and a
    // click on another title starts ascending again.
    const Click clicks[] = {
        {"proCosts", 3, "proCosts, ID", Qt::AscendingOrder},
        {"proCosts", 3, "proCosts DESC, ID", Qt::DescendingOrder},
        {"proName", 2, nullptr, Qt::AscendingOrder},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::string(c.field) + (c.indicator == Qt::DescendingOrder ? " desc" : " asc"));
        // Five pixels inside the section, clear of its left edge, where a press would begin a
        // resize.
        QTest::mouseClick(grid_.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid_.horizontalHeader()->sectionViewportPosition(c.column) + 5, 5));
        grid_.waitUntilLoaded();
        QCoreApplication::processEvents();
        // A null order stands for the text order, which is only known at run time; ID breaks the
        // ties as in the other cases.
        const QString order = c.order ? QString::fromLatin1(c.order) : textOrder + QStringLiteral(", ID");
        EXPECT_EQ(shown(QStringLiteral("proID")), codesOrderedBy(order));
        EXPECT_TRUE(grid_.horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(grid_.horizontalHeader()->sortIndicatorSection(), c.column);
        EXPECT_EQ(grid_.horizontalHeader()->sortIndicatorOrder(), c.indicator);
        EXPECT_EQ(grid_.currentKey(), current);
    }

    // A new condition keeps the chosen order.
    db::ListStatement s = products();
    s.where = QStringLiteral("proID >= ?");
    s.params = {QStringLiteral("P0600")};
    // This statement names no order, so the ascending names from the last click must still apply.
    grid_.setStatement(conn(), s);
    grid_.waitUntilLoaded();
    QStringList expected;
    // The expected rows are filtered here and not in SQL, which checks the condition and its
    // parameter independently. Comparing codes as text works because they are padded to four
    // digits.
    for (const QString& code : codesOrderedBy(textOrder + QStringLiteral(", ID"))) {
        if (code >= QLatin1String("P0600"))
            expected << code;
    }
    EXPECT_EQ(shown(QStringLiteral("proID")), expected);
}

// The titles of fixed columns are the band's own, laid over the grid's.
TEST_P(PagedGridTest, AClickOnAFixedColumnTitleSortsToo)
{
    grid_.setFixedColumns(2);
    grid_.setStatement(conn(), products());
    grid_.waitUntilLoaded();
    grid_.setCurrentRow(Rows - 5);
    const std::optional<qint64> current = grid_.currentKey();
    grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // A point five pixels into the second title, in the coordinates of the grid.
    const QPoint title = grid_.horizontalHeader()->geometry().topLeft() + QPoint(grid_.columnWidth(0) + 5, 5);
    QWidget* target = grid_.childAt(title);
    // childAt() finds the viewport of the header, so the header itself is its parent.
    auto* header = target ? qobject_cast<QHeaderView*>(target->parentWidget()) : nullptr;
    ASSERT_TRUE(header);
    ASSERT_NE(header, grid_.horizontalHeader());

    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid_, title));
        grid_.waitUntilLoaded();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(QStringLiteral("proID")),
                  codesOrderedBy(order == Qt::AscendingOrder ? QStringLiteral("proID") : QStringLiteral("proID DESC")));
        // The click reaches one header, but both must show the same section and direction.
        for (const QHeaderView* h : {header, grid_.horizontalHeader()}) {
            EXPECT_TRUE(h->isSortIndicatorShown());
            EXPECT_EQ(h->sortIndicatorSection(), 1);
            EXPECT_EQ(h->sortIndicatorOrder(), order);
        }
        EXPECT_EQ(grid_.currentKey(), current);
    }
}

TEST_P(PagedGridTest, FooterTotalsComeWhenTheAggregateIsIn)
{
    grid_.setFooterSummaries({{QStringLiteral("ID"), SummaryKind::Count}, {QStringLiteral("proCosts"), SummaryKind::Sum}});
    grid_.setStatement(conn(), products());
    // Has to be checked before the wait, while the total is still outstanding.
    EXPECT_EQ(grid_.footerText(QStringLiteral("proCosts")), QString()); // not a sum of the first page
    grid_.waitUntilLoaded();
    EXPECT_EQ(grid_.footerText(QStringLiteral("ID")), QString::number(Rows));
    EXPECT_EQ(grid_.footerText(QStringLiteral("proCosts")),
              formatCell(QVariant::fromValue(total_), QString::fromLatin1(MoneyDisplayFormat)));
}

TEST_P(PagedGridTest, TheCursorReachesAKeptRecordOnceTheKeysAreInAndOtherwiseStaysQuiet)
{
    // setStatement() takes the record to return to as an ID, so the code is looked up first.
    const qint64 deep = db::value::toInt64(conn().scalar(QStringLiteral("SELECT ID FROM ProductFile WHERE proID = 'P0610'")));
    QSignalSpy moved(&grid_, &DataGrid::currentRowChanged);
    grid_.setStatement(conn(), products(), deep);
    EXPECT_EQ(grid_.currentRow(), 0); // only the first page is known yet
    grid_.waitUntilLoaded();
    EXPECT_EQ(db::value::toText(grid_.value(grid_.currentRow(), QStringLiteral("proID"))), QStringLiteral("P0610"));
    // One signal came for row 0 when the first page was in, the second for row 610 when the keys
    // were. The list is in ID order and the codes count from P0000, so P0610 is at row 610.
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved.last().at(0).toInt(), 610);

    // A record of the first page stays current without a signal when the keys arrive.
    moved.clear();
    grid_.setCurrentRow(3);
    grid_.refresh();
    grid_.waitUntilLoaded();
    EXPECT_EQ(grid_.currentRow(), 3);
    EXPECT_EQ(moved.count(), 2); // the move, then the refresh's one signal
}

TEST_P(PagedGridTest, ExportReadsEveryRowInOrderPageByPage)
{
    // There is no wait here: the export must deliver every row even if the grid has not finished
    // loading.
    grid_.setStatement(conn(), products());
    const QList<ExportColumn> columns = grid_.exportColumns();
    ASSERT_EQ(columns.size(), 4);
    const QStringList codes = codesOrderedBy(QStringLiteral("ID"));
    test::TempDir dir;
    // The workbook is read back by the export's own tests; here every text
    // format is checked for every row of the grid, in order.
    struct Format {
        int index;
        const char* rowStart; // what opens a row in the file
        int headerRows;
    };
    // The header count allows for the title line in the formats that have one; the format with
    // <row> has none, so it is expected to hold exactly one mark for each record.
    for (const Format f : {Format{1, "\r\n", 1}, Format{2, "<row>", 0}, Format{3, "<tr>", 1}}) {
        SCOPED_TRACE(f.index);
        const QString path = dir.file(QStringLiteral("产品") + exportFormat(f.index).extension);
        // A new reader for each format, so that every file begins at the first row.
        std::unique_ptr<ExportRows> rows = grid_.exportRows();
        ASSERT_TRUE(writeExport(columns, *rows, f.index, path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_EQ(text.count(QString::fromLatin1(f.rowStart)), Rows + f.headerRows);
        // The codes appear in the order of the rows.
        qsizetype at = 0;
        for (int r = 0; r < Rows; ++r) {
            // Each search starts where the previous code was found, so a code out of order is
            // missed and gives -1.
            at = text.indexOf(codes[r], at);
            ASSERT_GE(at, 0) << "row " << r;
        }
    }
}

// Parameterised tests run only once they are instantiated; this runs each of them for both kinds
// of database.
KX_INSTANTIATE_BOTH_KINDS(PagedGridTest);

} // namespace
