// The order windows' choosers: which rows a typed text lists, in which
// order, and that the index read and the newest-first walk agree, on both
// kinds.

#include "orders/ChooserLookup.h"

#include "support/DbTest.h"

using namespace kx::db;
using namespace kx::orders;

namespace {

// Fills the three files the chooser kinds read. The rows cover the awkward short names: mixed
// case, the LIKE wildcards, a backslash and null.
class ChooserLookupTest : public kx::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // In key order: the newest row last. Codes as typed into the record
        // windows, with stray spaces; a short name may be missing.
        const char* customers[][3] = {
            {" C001 ", "张三", "zs"},   {"C002", "李四", "LS"},     {"C003", "Li, Si", "lsi"},
            {"C004", "percent", "a%b"}, {"C005", "under", "a_b"},   {"C006", "axb", "axb"},
            {"C007", "back", "a\\b"},   {"C008", "no short name", nullptr},
        };
        // A null third element is stored as a null short name, not as an empty one. Such a row is
        // listed for empty text only.
        for (const auto& [code, name, abbreviation] : customers)
            conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName, cusNameAbbreviation) VALUES (?, ?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name),
                            abbreviation ? QVariant(QString::fromUtf8(abbreviation)) : QVariant()});
        for (const char* code : {"P1", "P2", "P3"})
            conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proNameAbbreviation) VALUES (?, ?, ?)"),
                           {QString::fromLatin1(code), QStringLiteral("Pen ") + QLatin1String(code),
                            QStringLiteral("pen") + QLatin1String(code)});
        for (const char* code : {"S1", "S2"})
            conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName, supNameAbbreviation) VALUES (?, ?, ?)"),
                           {QString::fromLatin1(code), QStringLiteral("Shop ") + QLatin1String(code),
                            QStringLiteral("SH") + QLatin1String(code)});
    }
};

// One lookup and its full answer. The expected entries are "code,name" with the code trimmed,
// newest row first, and their order is compared too.
struct Case {
    const char* what;
    ChooserKind kind;
    const char* typed;
    int limit;
    QStringList expected;
};

// The typed text is matched against the start of the short name, not the code or the name: "Z"
// finds C001 through "zs". The four rows beginning with "a" check the escaping. Taken as a
// pattern, "a%" would list all of them, but only "a%b" begins with those two characters. Likewise
// "%" alone lists nothing, because no short name starts with it.
const Case Cases[] = {
    {"prefix ignores case", ChooserKind::Customer, "l", ChooserLimit, {"C003,Li, Si", "C002,李四"}},
    {"typed upper, stored lower", ChooserKind::Customer, "LS", ChooserLimit, {"C003,Li, Si", "C002,李四"}},
    {"the limit keeps the newest", ChooserKind::Customer, "ls", 1, {"C003,Li, Si"}},
    {"code trimmed", ChooserKind::Customer, "Z", ChooserLimit, {"C001,张三"}},
    {"empty text lists every row",
     ChooserKind::Customer,
     "",
     ChooserLimit,
     {"C008,no short name", "C007,back", "C006,axb", "C005,under", "C004,percent", "C003,Li, Si", "C002,李四",
      "C001,张三"}},
    {"empty text within the limit", ChooserKind::Customer, "", 2, {"C008,no short name", "C007,back"}},
    {"one letter, several rows", ChooserKind::Customer, "a", ChooserLimit,
     {"C007,back", "C006,axb", "C005,under", "C004,percent"}},
    {"percent typed literally", ChooserKind::Customer, "a%", ChooserLimit, {"C004,percent"}},
    {"underscore typed literally", ChooserKind::Customer, "A_", ChooserLimit, {"C005,under"}},
    {"wildcard first", ChooserKind::Customer, "%", ChooserLimit, {}},
    {"backslash typed literally", ChooserKind::Customer, "a\\", ChooserLimit, {"C007,back"}},
    {"backslash and wildcard", ChooserKind::Customer, "a\\b", ChooserLimit, {"C007,back"}},
    {"no match", ChooserKind::Customer, "q", ChooserLimit, {}},
    {"longer than every short name", ChooserKind::Customer, "lsix", ChooserLimit, {}},
    {"products", ChooserKind::Product, "PEN", ChooserLimit, {"P3,Pen P3", "P2,Pen P2", "P1,Pen P1"}},
    {"products, one", ChooserKind::Product, "pEnP2", ChooserLimit, {"P2,Pen P2"}},
    {"suppliers", ChooserKind::Supplier, "sh", ChooserLimit, {"S2,Shop S2", "S1,Shop S1"}},
    {"no rows wanted", ChooserKind::Supplier, "sh", 0, {}},
};

// Every read gives the same list: the automatic choice with the program's
// bound (here always the index read) and with a bound of one (the walk as
// soon as two rows match), and each read forced.
TEST_P(ChooserLookupTest, EntriesForTheTypedText)
{
    struct Read {
        const char* name;
        ChooserRead read;
        // The number of matches up to which the automatic choice stays with the index. With 1, "Z"
        // (one match) is read through the index and "l" (two matches) by the walk.
        int indexedAtMost;
    };
    const Read reads[] = {
        {"automatic, small bound", ChooserRead::Automatic, 1},
        {"through the index", ChooserRead::ThroughIndex, 1},
        {"newest first", ChooserRead::NewestFirst, 1},
    };
    for (const Case& c : Cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // Leaves out the last two arguments, so this is the call with the default choice and
        // bound.
        EXPECT_EQ(chooserEntries(conn(), c.kind, typed, c.limit), c.expected) << c.what;
        // The same expected list serves each read, so a difference in order between index and walk
        // fails here and names the read.
        for (const Read& r : reads)
            EXPECT_EQ(chooserEntries(conn(), c.kind, typed, c.limit, r.read, r.indexedAtMost), c.expected)
                << c.what << " / " << r.name;
    }
}

KX_INSTANTIATE_BOTH_KINDS(ChooserLookupTest);

// Takes the code back out of an entry as the chooser lists it. The cut is at the first comma
// because a name may hold commas itself: "C003,Li, Si" gives "C003". Text without a comma is taken
// as a code, and an entry that starts with a comma gives an empty one.
TEST(ChooserEntryCode, TextBeforeTheFirstCommaTrimmed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C001,张三", "C001"}, {" C001 ,张三", "C001"}, {"C003,Li, Si", "C003"},
        {"C009", "C009"},      {" C009 ", "C009"},      {",nameless", ""},
        {"", ""},
    };
    for (const auto& [entry, code] : cases)
        EXPECT_EQ(entryCode(QString::fromUtf8(entry)), QString::fromUtf8(code)) << entry;
}

} // namespace
