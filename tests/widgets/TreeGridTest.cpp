#include "widgets/TreeGrid.h"

#include <QAbstractItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kx::widgets {
namespace {

// Every item of the tree as "parent>key" ("" for a root), in display order.
void collect(const QAbstractItemModel& model, const QModelIndex& parent, QStringList& out)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        out << parent.data().toString() + QLatin1Char('>') + index.data().toString();
        collect(model, index, out);
    }
}

// Each row stands once, under its leader; a leader that is no key of the
// rows, the row itself, or a loop of leaders makes the row a root instead.
TEST(TreeGridTest, EachRowOnceUnderItsLeader)
{
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> rows; // key, leader
        QStringList tree;
    } cases[] = {
        {"chain", {{"1", ""}, {"2", "1"}, {"3", "2"}}, {">1", "1>2", "2>3"}},
        {"child before its leader", {{"3", "2"}, {"2", "1"}, {"1", ""}}, {">1", "1>2", "2>3"}},
        {"unknown leader and own leader", {{"1", "9"}, {"2", "2"}}, {">1", ">2"}},
        {"two leaders in a loop", {{"3", "4"}, {"4", "3"}, {"5", "3"}}, {">4", "4>3", "3>5"}},
        {"three in a loop", {{"1", "3"}, {"2", "1"}, {"3", "2"}}, {">2", "2>3", "3>1"}},
    };
    for (const auto& c : cases) {
        std::vector<QVariantList> data;
        for (const auto& [key, leader] : c.rows)
            data.push_back({QString::fromLatin1(key), QString::fromLatin1(leader)});
        TreeGrid grid;
        grid.setColumns({GridColumn{QStringLiteral("staID"), QStringLiteral("代码")}});
        grid.setKeyFields(QStringLiteral("staID"), QStringLiteral("staLeader"));
        grid.setResultSet(db::ResultSet({"staid", "staleader"}, std::move(data)));
        QStringList tree;
        collect(*grid.view()->model(), {}, tree);
        EXPECT_EQ(tree, c.tree) << c.what;
    }
}

} // namespace
} // namespace kx::widgets
