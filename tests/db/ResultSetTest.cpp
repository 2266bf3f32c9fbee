// The materialised result set: cursor and locate (no database needed).

#include "db/DbError.h"
#include "db/ResultSet.h"

#include <gtest/gtest.h>

using kx::Currency;
using namespace kx::db;

namespace {

// Checks the in-memory result set and the value conversions without a database. The cursor and
// locate tests build their rows here, and the rows are chosen to be easily confused: S01, s02 and
// S020 differ by case or by a longer tail, and the middle amount is null. Each test takes its own
// copy, since moving the cursor and locating change the position. The conversion tests use literal
// values only.
ResultSet sample()
{
    std::vector<QVariantList> rows;
    rows.push_back({QVariant::fromValue<qlonglong>(1), QStringLiteral("S01"), QVariant::fromValue(Currency::fromInt(5))});
    rows.push_back({QVariant::fromValue<qlonglong>(2), QStringLiteral("s02"), QVariant()});
    rows.push_back({QVariant::fromValue<qlonglong>(3), QStringLiteral("S020"), QVariant::fromValue(*Currency::parse(QStringLiteral("5.5")))});
    return ResultSet({QStringLiteral("ID"), QStringLiteral("staID"), QStringLiteral("staYingShou")}, std::move(rows));
}

TEST(ResultSetCursor, WalksForwardAndBack)
{
    ResultSet rs = sample();
    EXPECT_EQ(rs.position(), 0);
    EXPECT_FALSE(rs.eof());
    int seen = 0;
    for (rs.first(); !rs.eof(); rs.next())
        ++seen;
    EXPECT_EQ(seen, 3);
    // The loop has left the cursor behind the last row, where there is no value to read.
    EXPECT_THROW(rs.value(0), DbError); // past the end
    rs.last();
    EXPECT_EQ(rs[QStringLiteral("id")].toInt(), 3);
    rs.prior();
    rs.prior();
    // From row 2 the first two steps reach row 0; the third runs into the start and sets bof().
    rs.prior();
    EXPECT_TRUE(rs.bof());
    // Rows count from 0, so 3 is one past the last of three.
    EXPECT_FALSE(rs.moveTo(3));
    EXPECT_TRUE(rs.moveTo(1));
    EXPECT_EQ(rs[QStringLiteral("STAID")].toString(), QStringLiteral("s02"));
}

TEST(ResultSetCursor, EmptySetHasNoCurrentRow)
{
    ResultSet rs({QStringLiteral("a")}, {});
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    // An empty set is at both ends at once and has position -1, not 0. Reading throws, but
    // locate() just returns false.
    EXPECT_EQ(rs.position(), -1);
    EXPECT_THROW(rs.value(QStringLiteral("a")), DbError);
    EXPECT_FALSE(rs.locate(QStringLiteral("a"), 1));
}

TEST(ResultSetLocate, Cases)
{
    struct Case {
        const char* column;
        QVariant value;
        LocateOptions options;
        int expectedRow; // -1: not found
    };
    // "S02" matches nothing exactly; ignoring case it finds s02 in row 1, and as a prefix it finds
    // S020 in row 2. Numbers match across types, so 5 finds the amount 5.0000, and a null finds
    // the null amount.
    const Case cases[] = {
        {"staID", QStringLiteral("S02"), {}, -1},
        {"staID", QStringLiteral("S02"), {true, false}, 1},
        {"staID", QStringLiteral("S02"), {false, true}, 2},
        {"staID", QStringLiteral("S01"), {}, 0},
        {"ID", 3, {}, 2},
        {"ID", QStringLiteral("2"), {}, 1},
        {"staYingShou", 5, {}, 0},
        {"staYingShou", 5.5, {}, 2},
        {"staYingShou", QVariant(), {}, 1},
    };
    for (const Case& c : cases) {
        ResultSet rs = sample();
        rs.moveTo(0);
        const bool found = rs.locate(QString::fromLatin1(c.column), c.value, c.options);
        EXPECT_EQ(found, c.expectedRow >= 0) << c.column << " " << c.value.toString().toStdString();
        // A failed locate() must leave the cursor where it was, which is row 0 here.
        EXPECT_EQ(rs.position(), c.expectedRow >= 0 ? c.expectedRow : 0) << c.column;
    }
}

TEST(ValueConversions, NullAndMixedTypes)
{
    EXPECT_EQ(value::toText(QVariant()), QString());
    EXPECT_EQ(value::toInt64(QVariant()), 0);
    EXPECT_FALSE(value::toBool(QVariant()));
    EXPECT_TRUE(value::toBool(-1));
    EXPECT_TRUE(value::toBool(QStringLiteral("1")));
    EXPECT_FALSE(value::toBool(QStringLiteral("0")));
    // Raw values count ten-thousandths, so 12.34567 is rounded to 12.3457 and held as 123457.
    EXPECT_EQ(value::toCurrency(QStringLiteral("12.34567")).raw(), 123457);
    // In binary floating point this sum is slightly above 0.3; rounding to four decimals removes
    // the excess.
    EXPECT_EQ(value::toCurrency(0.1 + 0.2).toString(4), QStringLiteral("0.3000"));
    EXPECT_EQ(value::toText(QVariant::fromValue(*Currency::parse(QStringLiteral("-1.5")))), QStringLiteral("-1.5000"));
}

TEST(ValueConversions, CutToWidthKeepsWholeCharacters)
{
    const QString smile = QStringLiteral("😀"); // two UTF-16 units
    // Width counts UTF-16 units. "ab" and the smile take four, so width 3 would split the pair and
    // only "ab" is kept, while width 4 keeps both. Width 0 means no limit.
    struct Case {
        QString text;
        qsizetype width;
        QString kept;
    } cases[] = {
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("ab") + smile, 3, QStringLiteral("ab")},
        {QStringLiteral("ab") + smile + QStringLiteral("c"), 4, QStringLiteral("ab") + smile},
        {QStringLiteral("abc"), 0, QStringLiteral("abc")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value::cutToWidth(c.text, c.width), c.kept) << c.text.toStdString() << " " << c.width;
}

} // namespace
