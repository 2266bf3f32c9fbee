// The fixed band of a grid: its first columns stay at the left, with their
// footer cells, while the others scroll under them.

#include "widgets/DataGrid.h"

#include "support/QtPrinters.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace kx::widgets {
namespace {

constexpr int Columns = 12;
constexpr int Rows = 40;
constexpr int Width = 80;

class FixedBandTest : public ::testing::Test {
protected:
    FixedBandTest()
    {
        QList<GridColumn> columns;
        QStringList fields;
        for (int c = 0; c < Columns; ++c) {
            fields << QStringLiteral("f%1").arg(c);
            columns.append({fields.last(), QStringLiteral("列%1").arg(c)});
            columns.last().width = Width;
        }
        std::vector<QVariantList> data;
        for (int r = 0; r < Rows; ++r) {
            QVariantList row;
            for (int c = 0; c < Columns; ++c)
                row << qlonglong(r * 100 + c);
            data.push_back(row);
        }
        grid.setColumns(columns);
        grid.setResultSet(db::ResultSet(fields, std::move(data)));
        grid.setFooterSummaries({{QStringLiteral("f0"), SummaryKind::Count}, {QStringLiteral("f2"), SummaryKind::Sum}});
        grid.resize(500, 300);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // What the user sees at `point` of the grid: the view under it (the
    // grid's own or the band's) and the cell there.
    struct Seen {
        QAbstractItemView* view = nullptr;
        QModelIndex index;
    };
    Seen seenAt(QPoint point)
    {
        QCoreApplication::processEvents();
        QWidget* widget = grid.childAt(point);
        if (!widget)
            return {};
        auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        if (!view || view->viewport() != widget)
            return {};
        return {view, view->indexAt(widget->mapFrom(&grid, point))};
    }

    // The middle of a cell as the grid shows it with no scrolling.
    QPoint cellCentre(int row, int column)
    {
        return grid.viewport()->mapTo(&grid, grid.visualRect(grid.model()->index(row, column)).center());
    }

    void scrollAcross(int value)
    {
        grid.horizontalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
    }

    DataGrid grid;
};

TEST_F(FixedBandTest, TheFirstShownColumnsStayWhileTheOthersScrollUnderThem)
{
    const struct {
        int hidden; // a column hidden before the band is set, -1 = none
        QList<int> band;
    } cases[] = {{-1, {0, 1}}, {1, {0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        for (int col = 0; col < Columns; ++col)
            grid.setColumnVisible(QStringLiteral("f%1").arg(col), col != c.hidden);
        grid.setFixedColumns(2);
        scrollAcross(0);
        QList<QPoint> bandPoints;
        for (int col : c.band)
            bandPoints << cellCentre(0, col);
        const int first = c.band.last() + 1; // the first scrolling column
        const QPoint scrolling = cellCentre(0, first);
        ASSERT_EQ(seenAt(scrolling).index.column(), first);
        EXPECT_EQ(seenAt(scrolling).view, &grid);

        scrollAcross(grid.horizontalScrollBar()->maximum());
        grid.verticalScrollBar()->setValue(5);
        for (int i = 0; i < c.band.size(); ++i) {
            const Seen seen = seenAt(bandPoints[i]);
            ASSERT_TRUE(seen.view);
            EXPECT_NE(seen.view, &grid); // the band lies over the grid
            EXPECT_EQ(seen.index.column(), c.band[i]);
            EXPECT_EQ(seen.index.row(), 5); // its rows follow the grid's
        }
        const Seen moved = seenAt(scrolling);
        EXPECT_EQ(moved.view, &grid);
        EXPECT_GT(moved.index.column(), first);
        EXPECT_EQ(moved.index.row(), 5);
        grid.setFixedColumns(0);
        grid.verticalScrollBar()->setValue(0);
    }
}

TEST_F(FixedBandTest, AClickInTheBandMovesTheCursorOnceAndKeysGoOnFromThere)
{
    grid.setFixedColumns(2);
    const QPoint point = cellCentre(3, 1);
    scrollAcross(grid.horizontalScrollBar()->maximum());
    const int across = grid.horizontalScrollBar()->value();
    ASSERT_GT(across, 0);
    const Seen seen = seenAt(point);
    ASSERT_TRUE(seen.view && seen.view != &grid);

    QSignalSpy spy(&grid, &DataGrid::currentRowChanged);
    QTest::mouseClick(seen.view->viewport(), Qt::LeftButton, {}, seen.view->viewport()->mapFrom(&grid, point));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 3);
    EXPECT_EQ(grid.currentRow(), 3);
    ASSERT_EQ(grid.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid.selectionModel()->selectedRows()[0].row(), 3);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), across); // a fixed cell is in view already

    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 4);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), across);
    // Right from the band's last column: the next column comes out from under it.
    QTest::keyClick(&grid, Qt::Key_Right);
    ASSERT_EQ(grid.currentIndex().column(), 2);
    EXPECT_GE(grid.visualRect(grid.currentIndex()).left(), 2 * Width);
    EXPECT_EQ(grid.currentRow(), 4);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(FixedBandTest, TheFooterUnderTheBandStaysInPlace)
{
    grid.setFixedColumns(2);
    QCoreApplication::processEvents();
    QWidget* footer = grid.childAt(grid.viewport()->geometry().bottomLeft() + QPoint(5, 6));
    ASSERT_TRUE(footer);
    ASSERT_NE(footer, grid.viewport());
    const QRect band(grid.viewport()->x() - footer->x(), 1, 2 * Width, footer->height() - 1);
    auto bandImage = [&] { return footer->grab().toImage().copy(band); };

    const QImage before = bandImage();
    // The count's text is drawn there.
    const QRgb background = before.pixel(2, band.height() - 2);
    bool drawn = false;
    for (int y = 0; y < before.height() && !drawn; ++y) {
        for (int x = 0; x < before.width() && !drawn; ++x)
            drawn = before.pixel(x, y) != background;
    }
    ASSERT_TRUE(drawn);
    // The sum under the first scrolling column would now end well inside
    // the band, were it not cut at its edge.
    scrollAcross(Width + 20);
    EXPECT_EQ(bandImage(), before);
    scrollAcross(grid.horizontalScrollBar()->maximum());
    EXPECT_EQ(bandImage(), before);
}

TEST_F(FixedBandTest, ResizingAFixedColumnWidensTheBand)
{
    grid.setFixedColumns(2);
    const QPoint edge = cellCentre(0, 2) - QPoint(Width / 2 - 10, 0); // just right of the band
    const QPoint fixedCell = cellCentre(0, 1);
    scrollAcross(grid.horizontalScrollBar()->maximum());
    ASSERT_EQ(seenAt(edge).view, &grid);

    // Dragging the title's edge in the band.
    const Seen seen = seenAt(fixedCell);
    ASSERT_TRUE(seen.view && seen.view != &grid);
    qobject_cast<QTableView*>(seen.view)->horizontalHeader()->resizeSection(1, Width + 40);
    EXPECT_EQ(grid.columnWidth(1), Width + 40);
    Seen now = seenAt(edge);
    EXPECT_NE(now.view, &grid);
    EXPECT_EQ(now.index.column(), 1);
    EXPECT_EQ(seenAt(edge + QPoint(40, 0)).view, &grid);

    // And the other way: the grid's own width of a fixed column.
    grid.setColumnWidth(0, Width - 30);
    now = seenAt(edge + QPoint(-40, 0));
    EXPECT_EQ(now.index.column(), 1);
    EXPECT_EQ(seenAt(edge + QPoint(10, 0)).view, &grid);
}

TEST_F(FixedBandTest, NoFixedColumnsIsThePlainGridAgain)
{
    const QScrollBar* bar = grid.horizontalScrollBar();
    const QAbstractItemView::ScrollMode mode = grid.horizontalScrollMode();
    grid.setFixedColumns(3);
    grid.setFixedColumns(0);
    EXPECT_EQ(grid.horizontalScrollMode(), mode);
    const QPoint point = cellCentre(0, 0);
    scrollAcross(bar->maximum());
    const Seen seen = seenAt(point);
    EXPECT_EQ(seen.view, &grid);
    EXPECT_NE(seen.index.column(), 0);
    // Putting the cursor on a row shows its first column again.
    grid.setCurrentRow(2);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace kx::widgets
