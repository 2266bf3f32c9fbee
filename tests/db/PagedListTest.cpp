// The paged list under every browsed grid: rows by page, keys and totals
// from a second connection, sorting, locating and refreshing.

#include "db/PagedList.h"
#include "db/Transaction.h"
#include "support/DbTest.h"

#include <QSignalSpy>

#include <algorithm>

using namespace kx;
using namespace kx::db;

namespace {

// More rows than three pages, so every page path is taken.
constexpr int ProductRows = 3 * PagedList::PageRows + 50;

// An in-memory copy of one inserted row. Expected orders and sums are computed from these copies,
// independently of the list under test.
struct Product {
    qint64 id = 0;
    QString code;
    QVariant name; // null for some rows
    Currency cost;
};

// SetUp fills ProductFile through the test connection and keeps a copy of each row in products_. A
// test then gives a PagedList a statement built by products(), waits for the key list where it
// needs all rows, and compares what column() reads with the codes() of what expected() sorts in
// memory. P0003 is left out on both sides, so a change to the condition in products() has to be
// made in expected() too.
class PagedListTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Names of CJK characters in a scrambled order, some null; costs with
        // four decimals and negatives, so sums and orders are not trivial.
        static const QString chars = QStringLiteral("张王李赵钱孙周吴郑冯陈褚卫蒋沈韩杨朱秦尤许何吕施");
        inTransaction(conn(), [&] {
            for (int i = 0; i < ProductRows; ++i) {
                Product p;
                // Four zero-padded digits make text order equal to number order, P0009 before
                // P0010. The ID lookup at the end of SetUp depends on this.
                p.code = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
                // Rows 5, 22, 39 and so on get no name, so several nulls tie when the list is
                // sorted by name.
                if (i % 17 != 5)
                    p.name = QString(chars[(i * 7) % chars.size()]) + QString(chars[(i * 11) % chars.size()]);
                // The raw value counts ten-thousandths. Row 0 gives -1000000 * 37 + 0 = -37000000,
                // which is -3700.0000; row 1 gives -992081 * 37 + 1 = -36706996, which is
                // -3670.6996.
                p.cost = Currency::fromRaw(((i * 7919) % 2000003 - 1000000) * 37 + i % 10);
                conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proCosts) VALUES (?, ?, ?)"),
                               {p.code, p.name, QVariant::fromValue(p.cost)});
                products_.push_back(p);
            }
        });
        // The inserts supply no ID, so the generated ones are read back here. Ordering by proID
        // puts result row i beside products_[i].
        const ResultSet ids = conn().query(QStringLiteral("SELECT ID FROM ProductFile ORDER BY proID"));
        for (int i = 0; i < ProductRows; ++i)
            products_[static_cast<size_t>(i)].id = value::toInt64(ids.valueAt(i, 0));
    }

    // Without a sort column the rows come in key order. The condition drops exactly one product,
    // so a complete list has ProductRows - 1 rows.
    static ListStatement products(const QString& sortColumn = {}, bool descending = false, bool text = false)
    {
        ListStatement s;
        s.from = QStringLiteral("ProductFile");
        s.where = QStringLiteral("proID <> ?"); // a bound condition, as every window has
        s.params = {QStringLiteral("P0003")};
        s.sortColumn = sortColumn;
        s.sortDescending = descending;
        s.sortIsText = text;
        s.sums = {QStringLiteral("proCosts")};
        return s;
    }

    // The products the statement above lists, in the order given by `less`
    // and then by ID.
    template <class Less>
    std::vector<Product> expected(Less less) const
    {
        std::vector<Product> out;
        std::copy_if(products_.begin(), products_.end(), std::back_inserter(out),
                     [](const Product& p) { return p.code != QLatin1String("P0003"); });
        // The copies lie in insertion order, and a stable sort keeps that order among rows that
        // `less` treats as equal.
        std::stable_sort(out.begin(), out.end(), less);
        return out;
    }

    // Reads every row through value(), so a long list is walked across all its pages. Before the
    // key list is in, rowCount() covers just the first page, so wait for completion first.
    static QStringList column(PagedList& list, const QString& name)
    {
        QStringList values;
        for (int r = 0; r < list.rowCount(); ++r)
            values << value::toText(list.value(r, name));
        return values;
    }

    static QStringList codes(const std::vector<Product>& rows)
    {
        QStringList out;
        for (const Product& p : rows)
            out << p.code;
        return out;
    }

    // Index i holds the product whose code is P and i in four digits. The id members stay 0 until
    // the last loop of SetUp.
    std::vector<Product> products_;
};

// Comparing the whole column of codes, not just the count, shows a row that is missing, doubled or
// misplaced at a page border.
TEST_P(PagedListTest, ShowsTheFirstPageAtOnceThenEveryRowOnceInOrder)
{
    struct Case {
        const char* name;
        bool keyDescending;
    };
    for (const Case c : {Case{"oldest first", false}, Case{"newest first", true}}) {
        SCOPED_TRACE(c.name);
        PagedList list(conn());
        // The spy is connected before setStatement(), so the reset for the first page is counted
        // too.
        QSignalSpy resets(&list, &PagedList::rowsReset);
        ListStatement s = products();
        s.keyDescending = c.keyDescending;
        list.setStatement(s);
        EXPECT_EQ(list.rowCount(), PagedList::PageRows);
        EXPECT_FALSE(list.complete());

        list.waitUntilComplete();
        ASSERT_TRUE(list.complete());
        const std::vector<Product> want =
            expected([&](const Product& a, const Product& b) { return c.keyDescending ? a.id > b.id : a.id < b.id; });
        EXPECT_EQ(column(list, QStringLiteral("proID")), codes(want));
        EXPECT_EQ(resets.count(), 2); // the first page, then every key
        EXPECT_TRUE(list.lastError().isEmpty());
    }
}

TEST_P(PagedListTest, TotalsComeFromOneAggregateAndAreExact)
{
    PagedList list(conn());
    QSignalSpy totals(&list, &PagedList::totalsChanged);
    list.setStatement(products());
    EXPECT_FALSE(list.totalsReady());
    list.waitUntilComplete();
    ASSERT_TRUE(list.totalsReady());

    // The reference sum is added up in Currency, not in floating point, so the comparison below
    // needs no tolerance.
    Currency sum;
    for (const Product& p : expected([](const Product& a, const Product& b) { return a.id < b.id; }))
        sum += p.cost;
    EXPECT_EQ(list.totals().count, ProductRows - 1);
    // This has to be an ASSERT, because the next check indexes the first sum.
    ASSERT_EQ(list.totals().sums.size(), 1);
    EXPECT_EQ(list.totals().sums[0], sum) << list.totals().sums[0].toString(4).toStdString() << " vs "
                                           << sum.toString(4).toStdString();
    EXPECT_EQ(totals.count(), 1);
}

TEST_P(PagedListTest, SortsByAmountAndByTextWithNullsFirstAndTheKeyBreakingTies)
{
    struct Case {
        const char* column;
        bool descending;
        bool text;
    };
    const auto nameLess = [](const Product& a, const Product& b) {
        // Null is the smallest value; text compares by code point.
        if (a.name.isNull() != b.name.isNull())
            return a.name.isNull();
        return a.name.toString() < b.name.toString();
    };
    for (const Case c : {Case{"proCosts", false, false}, Case{"proCosts", true, false}, Case{"proName", false, true},
                         Case{"proName", true, true}}) {
        SCOPED_TRACE(std::string(c.column) + (c.descending ? " desc" : " asc"));
        PagedList list(conn());
        list.setStatement(products(QString::fromLatin1(c.column), c.descending, c.text));
        list.waitUntilComplete();
        const std::vector<Product> want = expected([&](const Product& a, const Product& b) {
            const bool byCost = QLatin1String(c.column) == QLatin1String("proCosts");
            const bool less = byCost ? a.cost < b.cost : nameLess(a, b);
            // Both directions are worked out because "not less" may also mean equal. Using !less
            // for the descending case would put two equal rows before each other, which
            // std::stable_sort does not allow.
            const bool greater = byCost ? b.cost < a.cost : nameLess(b, a);
            if (less != greater)
                return c.descending ? greater : less;
            // Ties go by ascending ID in both directions: the unnamed P0005 stays ahead of the
            // unnamed P0022 even when names descend.
            return a.id < b.id;
        });
        EXPECT_EQ(column(list, QStringLiteral("proID")), codes(want));
    }
}

TEST_P(PagedListTest, FindsKeysInSqlAndRowsOfKeys)
{
    PagedList list(conn());
    list.setStatement(products());
    // The last product but one lies beyond the third page, so the first page cannot contain it.
    const Product& deep = products_[ProductRows - 2];

    // Found before the key list is in, among rows not read yet.
    const std::optional<qint64> byCode = list.findKey(QStringLiteral("proID"), deep.code);
    ASSERT_TRUE(byCode.has_value());
    EXPECT_EQ(*byCode, deep.id);
    // The key is already known, but it has no row number until the key list is in; -1 stands for
    // that.
    EXPECT_EQ(list.rowOfKey(deep.id), -1);
    list.waitUntilComplete();
    EXPECT_EQ(list.rowOfKey(deep.id), ProductRows - 3); // P0003 is left out
    // The column name is given in lower case on purpose, as names are matched without regard to
    // case.
    EXPECT_EQ(value::toText(list.value(list.rowOfKey(deep.id), QStringLiteral("proid"))), deep.code);

    struct Case {
        const char* wanted;
        bool prefix;
        const char* code; // null = none
    };
    const Case cases[] = {
        {"p06", true, "P0600"},  // prefix, case-insensitive, first in order
        {"P0003", false, nullptr}, // outside the condition
        {"P06", false, nullptr}, // equality needs the whole value
        {"P0%", true, nullptr},  // a wildcard is taken literally
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        LocateOptions options;
        // Only the prefix option is set. That p06 still finds P0600 shows that findKey() ignores
        // case here without being asked, unlike ResultSet::locate(), which has to be told.
        options.partialKey = c.prefix;
        const std::optional<qint64> key = list.findKey(QStringLiteral("proID"), QString::fromLatin1(c.wanted), options);
        if (!c.code) {
            EXPECT_FALSE(key.has_value());
            continue;
        }
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(value::toText(list.value(list.rowOfKey(*key), QStringLiteral("proID"))), QLatin1String(c.code));
    }
}

TEST_P(PagedListTest, RefreshShowsChangesOfAnotherConnectionAndKeepsTheOldKeysMeanwhile)
{
    PagedList list(conn());
    list.setStatement(products());
    list.waitUntilComplete();
    const int lastRow = list.rowCount() - 1;
    // This read must come before the update below: it makes the list hold the old name, which is
    // then expected to survive until refresh().
    const QString before = value::toText(list.value(lastRow, QStringLiteral("proName")));

    std::unique_ptr<Connection> other = conn().openAnother();
    ASSERT_TRUE(other);
    const qint64 lastKey = list.keyAt(lastRow);
    other->execute(QStringLiteral("UPDATE ProductFile SET proName = ? WHERE ID = ?"), {QStringLiteral("改过"), lastKey});
    other->execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proCosts) VALUES ('P9999', '新', 1)"));
    EXPECT_EQ(value::toText(list.value(lastRow, QStringLiteral("proName"))), before); // read before, kept

    list.refresh();
    EXPECT_EQ(list.rowCount(), ProductRows - 1); // the old keys until the new ones are in
    // refresh() drops the row values at once but not the keys, so the old row number already shows
    // the new name while the inserted row is still absent.
    EXPECT_EQ(value::toText(list.value(lastRow, QStringLiteral("proName"))), QStringLiteral("改过"));
    list.waitUntilComplete();
    EXPECT_EQ(list.rowCount(), ProductRows);
    // The new row has the highest ID and the list is in key order, so it comes last.
    EXPECT_EQ(value::toText(list.value(ProductRows - 1, QStringLiteral("proID"))), QStringLiteral("P9999"));
    EXPECT_EQ(list.totals().count, ProductRows);
}

TEST_P(PagedListTest, ReloadingOneRowKeepsItInPlaceEvenWhenItLeavesTheCondition)
{
    PagedList list(conn());
    QSignalSpy reloaded(&list, &PagedList::rowReloaded);
    list.setStatement(products());
    list.waitUntilComplete();
    // With P0003 left out, rows from 3 on are shifted by one, so row 450 holds P0451.
    const int row = 450;
    const qint64 key = list.keyAt(row);
    (void)list.value(row, 0);
    // P0003 is deleted first so that its code is free for the row changed next. That row then
    // fails the condition proID <> 'P0003'.
    conn().execute(QStringLiteral("DELETE FROM ProductFile WHERE proID = 'P0003'"));
    conn().execute(QStringLiteral("UPDATE ProductFile SET proID = 'P0003', proName = '已改' WHERE ID = ?"), {key});
    // The row is read again by its key, not through the condition, so it keeps its place and shows
    // the new values. Only a new key list could drop it.
    list.reloadRow(key);
    EXPECT_EQ(list.rowOfKey(key), row);
    EXPECT_EQ(value::toText(list.value(row, QStringLiteral("proName"))), QStringLiteral("已改"));
    ASSERT_EQ(reloaded.count(), 1);
    EXPECT_EQ(reloaded.at(0).at(0).toInt(), row);
}

TEST_P(PagedListTest, ASmallListIsCompleteAtOnceAndAnEmptyOneHasItsColumns)
{
    PagedList list(conn());
    ListStatement s = products();
    // P0000 to P0004 match, P0003 included, because this condition replaces the usual one. Five
    // rows fit in one page, so nothing has to be waited for.
    s.where = QStringLiteral("proID < ?");
    s.params = {QStringLiteral("P0005")};
    s.sums.clear();
    list.setStatement(s);
    EXPECT_TRUE(list.complete());
    EXPECT_TRUE(list.totalsReady());
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.totals().count, 5);

    // No code sorts below "A", as they all start with P. The same list takes the second statement
    // and must show nothing of the first.
    s.params = {QStringLiteral("A")};
    list.setStatement(s);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_GE(list.columnIndex(QStringLiteral("proName")), 0);
    // Asking for a row that does not exist gives an invalid QVariant and does not throw.
    EXPECT_FALSE(list.value(0, 0).isValid());
}

TEST_P(PagedListTest, AListGoneWhileItsKeysAreReadStopsItsReaderAndAFailureIsReported)
{
    for (int i = 0; i < 3; ++i) {
        PagedList list(conn());
        list.setStatement(products(QStringLiteral("proName"), false, true));
    } // destroyed at once: the reader is interrupted and joined

    PagedList list(conn());
    QSignalSpy failed(&list, &PagedList::failed);
    ListStatement s = products();
    // Only the totals query names this column, so the keys can still be read while the sum fails.
    s.sums = {QStringLiteral("noSuchColumn")};
    list.setStatement(s);
    list.waitUntilComplete();
    // Ready means here that the totals are no longer pending, not that they succeeded; lastError()
    // tells the two apart.
    EXPECT_TRUE(list.totalsReady());
    EXPECT_FALSE(list.lastError().isEmpty());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(list.rowCount(), ProductRows - 1); // the keys read before the failure stay
}

// A column name cannot be bound as a parameter, so it has to be checked before it becomes part of
// the SQL text. The constructor does this, and no connection is needed.
TEST(ListSqlTest, RefusesNamesThatAreNotPlainColumns)
{
    for (const char* name : {"ID; DROP TABLE x", "a b", "", "kx_list.ID"}) {
        SCOPED_TRACE(name);
        ListStatement s;
        s.from = QStringLiteral("StaffFile");
        s.key = QString::fromLatin1(name);
        EXPECT_THROW(ListSql(Dialect::forKind(Kind::Embedded), s), DbError);
        // The key is made valid again, so that the next exception can only come from the sort
        // column.
        s.key = QStringLiteral("ID");
        s.sortColumn = QString::fromLatin1(name);
        // An empty sort column is allowed and means key order, while an empty key is refused
        // above.
        if (*name) {
            EXPECT_THROW(ListSql(Dialect::forKind(Kind::Embedded), s), DbError);
        }
    }
}

// A TEST_P suite runs nothing until it is instantiated; this runs each test above for both
// database kinds.
KX_INSTANTIATE_BOTH_KINDS(PagedListTest);

} // namespace
