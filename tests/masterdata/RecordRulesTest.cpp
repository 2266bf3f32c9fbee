// The record window's rules that need no window, and the grid footer.

#include "MasterDataFixture.h"

#include "masterdata/RecordRules.h"
#include "masterdata/StaffFileForm1.h"
#include "widgets/DataGrid.h"

namespace kx::masterdata {
namespace {

// The check trims the typed code first, then compares it whole and with case. A code that merely
// resembles a reserved one must stay usable.
TEST(RecordRules, ReservedCodesAreComparedTrimmedAndCaseSensitive)
{
    struct Case {
        const char* code;
        const char* refused; // the word in the message; empty = allowed
    };
    // " TOP " is trimmed and refused under the word TOP. "0000000" is one zero short, "TOPS" only
    // starts like a reserved code and "top" differs in case, so these pass.
    for (const Case c : {Case{" TOP ", "TOP"}, Case{"admin", "admin"}, Case{"00000000 ", "00000000"}, Case{"top", ""},
                         Case{"Admin", ""}, Case{"0000000", ""}, Case{"TOPS", ""}}) {
        SCOPED_TRACE(c.code);
        const QString refusal = rules::reservedCodeRefusal(QString::fromLatin1(c.code));
        // Looks at the first character, not the pointer: an empty string marks a code that must be
        // allowed.
        if (*c.refused)
            EXPECT_EQ(refusal, QStringLiteral(" %1 为系统保留名,禁止使用,请重新输入新代码!").arg(QString::fromLatin1(c.refused)));
        else
            EXPECT_TRUE(refusal.isEmpty());
    }
}

// The rule reads its values through a callback, so a map can stand in for the window's boxes.
TEST(RecordRules, RequiredBoxesAndOneOfFour)
{
    const RecordWindowConfig staff = TStaffFileForm1::staffConfig();
    // A complete record with exactly one contact, staQQ. Blanking that one therefore empties the
    // entire "one of four" group.
    const QMap<QString, QString> full{{"staID", "S1"},  {"staNameAbbreviation", "z"}, {"staName", "张"},
                                      {"staSex", "男"}, {"LeaderCode", "TOP"},       {"staQQ", "1"}};
    struct Case {
        const char* name;
        const char* column; // blanked
        const char* value;
        bool filled;
        const char* email = ""; // filled in besides
    };
    // "blank code" holds two spaces and still counts as empty. "other contact" blanks staQQ but
    // sets staEmail to a@b, so the group is satisfied again.
    for (const Case c : {Case{"all", "", "", true}, Case{"blank code", "staID", "  ", false},
                         Case{"no leader", "LeaderCode", "", false}, Case{"no contact", "staQQ", "", false},
                         Case{"other contact", "staQQ", "", true, "a@b"}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so a box blanked in one case is filled again in the
        // next.
        QMap<QString, QString> values = full;
        if (*c.column)
            values[QString::fromLatin1(c.column)] = QString::fromLatin1(c.value);
        if (*c.email)
            values[QStringLiteral("staEmail")] = QString::fromLatin1(c.email);
        // QMap::value returns an empty string for a missing column, so contacts absent from the
        // map count as not filled in.
        EXPECT_EQ(rules::requiredFilled(staff, [&](const QString& column) { return values.value(column); }), c.filled);
    }
    // A file without a "one of four" group needs only its required boxes.
    RecordWindowConfig noGroup;
    noGroup.requiredOrder = {QStringLiteral("proID")};
    EXPECT_TRUE(rules::requiredFilled(noGroup, [](const QString&) { return QStringLiteral("x"); }));
}

// The arguments are two before-and-after pairs, first the path and then the picker's value,
// followed by whether the file has a picker at all. Emptying the picker's value, "L" to "", counts
// as a change only with that flag set.
TEST(RecordRules, PlainBoxesChange)
{
    EXPECT_FALSE(rules::plainBoxesChanged("a", "a", "L", "L", true));
    EXPECT_TRUE(rules::plainBoxesChanged("a", "b", "L", "L", true));
    EXPECT_TRUE(rules::plainBoxesChanged("a", "a", "L", "", true));
    EXPECT_FALSE(rules::plainBoxesChanged("a", "a", "L", "", false)) << "a file without a picker compares the path only";
}

TEST(GridFooter, CountsRowsAndSumsAmountsExactly)
{
    widgets::DataGrid grid;
    grid.setColumns({{QStringLiteral("ID"), QStringLiteral("ID")},
                     {QStringLiteral("amount"), QStringLiteral("金额"), QStringLiteral(",0.00;-,0.00")},
                     {QStringLiteral("qty"), QStringLiteral("数量")}});
    grid.setFooterSummaries({{QStringLiteral("ID"), widgets::SummaryKind::Count},
                             {QStringLiteral("amount"), widgets::SummaryKind::Sum},
                             {QStringLiteral("qty"), widgets::SummaryKind::Sum}});
    // Raw Currency values are ten-thousandths, so money(1000) is 0.1 and a sum of raw values has
    // no rounding error.
    auto money = [](std::int64_t raw) { return QVariant::fromValue(Currency::fromRaw(raw)); };
    // 0.1 + 0.2 in ten-thousandths, a null and a negative amount.
    grid.setResultSet(db::ResultSet({"id", "amount", "qty"},
                                    {{qlonglong(1), money(1000), qlonglong(2)},
                                     {qlonglong(2), money(2000), QVariant()},
                                     {qlonglong(3), QVariant(), qlonglong(5)},
                                     {qlonglong(4), money(-12345670000), qlonglong(-1)}}));
    EXPECT_EQ(grid.footerText(QStringLiteral("ID")), QStringLiteral("4"));
    // 1000 + 2000 - 12345670000 = -12345667000 raw, which is -1234566.7 and prints as
    // -1,234,566.70 in the column's format. The null amount adds nothing.
    EXPECT_EQ(grid.footerText(QStringLiteral("amount")), QStringLiteral("-1,234,566.70"));
    // 2 + 5 - 1 = 6, with the null quantity left out. The count above is still 4, because it
    // counts rows and not filled cells.
    EXPECT_EQ(grid.footerText(QStringLiteral("qty")), QStringLiteral("6"));
    // An empty result must reset the footer to 0, not leave the count of the previous rows.
    grid.setResultSet(db::ResultSet({"id", "amount", "qty"}, {}));
    EXPECT_EQ(grid.footerText(QStringLiteral("ID")), QStringLiteral("0"));
    // The height of the viewport means something only once the grid has a size and has been shown.
    // It must be less than the full 200, as the rows may not take up the entire grid.
    grid.resize(400, 200);
    grid.show();
    EXPECT_TRUE(grid.viewport()->height() < 200);
}

} // namespace
} // namespace kx::masterdata
