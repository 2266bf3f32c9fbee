#include "taobao/Json.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace kx::taobao;

namespace {

// For input that is expected to be valid. A failed parse is recorded together with the parser's
// message, but the invalid root is still returned and the test goes on.
JsonValue parsed(const char* text)
{
    QString error;
    const JsonValue root = ParseJson(std::string_view(text), &error);
    EXPECT_TRUE(root.IsValid()) << text << ": " << error.toStdString();
    return root;
}

// ------------------------------------------------------------ reading values

struct ReadCase {
    const char* json; // the value of member "v"
    const char* text;
    int64_t int64;
    bool boolean;
};

// The rules differ by kind. A JSON number is true when non-zero, so 0.1 is true although its
// integer is 0; fractions are cut toward zero, and values too large saturate. A string gives an
// integer only when its whole text is one that fits, so "12abc", " 12" and the 20-digit string
// give 0. A string is true only when it is exactly "true", so "1" is false.
const ReadCase kReadCases[] = {
    {R"("abc")", "abc", 0, false},
    {R"("")", "", 0, false},
    {R"(42)", "42", 42, true},
    {R"(-7)", "-7", -7, true},
    {R"(0)", "0", 0, false},
    {R"(9223372036854775807)", "9223372036854775807", std::numeric_limits<int64_t>::max(), true},
    {R"(-9223372036854775808)", "-9223372036854775808", std::numeric_limits<int64_t>::min(), true},
    // Above the int64 range: the text stays exact, the integer saturates.
    {R"(18446744073709551615)", "18446744073709551615", std::numeric_limits<int64_t>::max(), true},
    {R"(12.5)", "12.5", 12, true},
    {R"(-3.9)", "-3.9", -3, true},
    {R"(0.1)", "0.1", 0, true},
    {R"(100.0)", "100", 100, true},
    {R"(0.0)", "0", 0, false},
    {R"(1e300)", "1e+300", std::numeric_limits<int64_t>::max(), true},
    {R"(true)", "true", 1, true},
    {R"(false)", "false", 0, false},
    {R"(null)", "", 0, false},
    {R"({"a":1})", "", 0, false},
    {R"([1,2])", "", 0, false},
    {R"("123")", "123", 123, false},
    {R"("-5")", "-5", -5, false},
    {R"("+5")", "+5", 5, false},
    {R"("12abc")", "12abc", 0, false},
    {R"(" 12")", " 12", 0, false},
    {R"("99999999999999999999")", "99999999999999999999", 0, false},
    {R"("true")", "true", 0, true},
    {R"("True")", "True", 0, false},
    {R"("1")", "1", 1, false},
};

TEST(JsonValue, ReadsEachKindAsTextIntegerAndBoolean)
{
    for (const ReadCase& c : kReadCases) {
        // Wrapping the value in an object sends it through the lookups by name; for 42 the
        // document is {"v":42}.
        const std::string doc = std::string(R"({"v":)") + c.json + "}";
        const JsonValue root = parsed(doc.c_str());
        EXPECT_EQ(root.S("v"), QString::fromUtf8(c.text)) << c.json;
        EXPECT_EQ(root.I("v"), c.int64) << c.json;
        EXPECT_EQ(root.B("v"), c.boolean) << c.json;
    }
}

TEST(JsonValue, MissingReadsAsEmptyZeroFalse)
{
    const JsonValue root = parsed(R"({"a":{"b":1}})");
    // Covers the ways to end up with nothing: an absent member, a lookup on an already missing
    // value, a lookup inside a number, an index into an object, and a default-constructed value.
    for (const JsonValue& missing : {root.O("x"), root.O("a").O("x"), root.O("x").O("b"), root.O("a").O("b").O("c"),
                                     root.At(0), JsonValue()}) {
        EXPECT_FALSE(missing.IsValid());
        // A missing value is not a JSON null either, so IsNull() tells "present but null" from
        // "absent".
        EXPECT_FALSE(missing.IsObject() || missing.IsArray() || missing.IsString() || missing.IsNumber() ||
                     missing.IsBool() || missing.IsNull());
        EXPECT_EQ(missing.AsText(), QString());
        EXPECT_EQ(missing.AsInt64(), 0);
        EXPECT_FALSE(missing.AsBool());
        EXPECT_TRUE(missing.AsUtf8View().empty());
        EXPECT_EQ(missing.Length(), 0u);
        EXPECT_FALSE(missing.FirstMember().IsValid());
    }
}

TEST(JsonValue, TellsTheKinds)
{
    // The member u is above the int64 range and d has a fraction; both must still count as plain
    // numbers.
    const JsonValue root = parsed(R"({"o":{},"a":[],"s":"x","i":1,"u":18446744073709551615,"d":1.5,"b":false,"n":null})");
    struct Kind {
        const char* key;
        bool object, array, string, number, boolean, null;
    };
    const Kind kinds[] = {
        {"o", true, false, false, false, false, false}, {"a", false, true, false, false, false, false},
        {"s", false, false, true, false, false, false}, {"i", false, false, false, true, false, false},
        {"u", false, false, false, true, false, false}, {"d", false, false, false, true, false, false},
        {"b", false, false, false, false, true, false}, {"n", false, false, false, false, false, true},
    };
    for (const Kind& k : kinds) {
        const JsonValue v = root.O(k.key);
        EXPECT_TRUE(v.IsValid()) << k.key; // a JSON null exists too
        EXPECT_EQ(v.IsObject(), k.object) << k.key;
        EXPECT_EQ(v.IsArray(), k.array) << k.key;
        EXPECT_EQ(v.IsString(), k.string) << k.key;
        EXPECT_EQ(v.IsNumber(), k.number) << k.key;
        EXPECT_EQ(v.IsBool(), k.boolean) << k.key;
        EXPECT_EQ(v.IsNull(), k.null) << k.key;
    }
}

// ------------------------------------------------------------ navigation

TEST(JsonValue, FirstOfARepeatedMemberWins)
{
    // The second tid and name are accepted by the parser but hidden from lookup by name.
    const JsonValue root = parsed(R"({"tid":1,"name":"a","tid":2,"name":"b"})");
    EXPECT_EQ(root.I("tid"), 1);
    EXPECT_EQ(root.S("name"), QStringLiteral("a"));
}

TEST(JsonValue, MemberNamesAreExact)
{
    // Neither letter case nor the trailing space is ignored, so "tid" matches neither member.
    const JsonValue root = parsed(R"({"Tid":1,"tid ":2})");
    EXPECT_FALSE(root.O("tid").IsValid());
    EXPECT_EQ(root.I("Tid"), 1);
}

TEST(JsonValue, ArraysByIndexAndInOrder)
{
    const JsonValue root = parsed(R"({"a":[10,"x",{"k":3},null]})");
    const JsonValue a = root.O("a");
    ASSERT_EQ(a.Length(), 4u);
    EXPECT_EQ(a.At(0).AsInt64(), 10);
    EXPECT_EQ(a.At(1).AsText(), QStringLiteral("x"));
    EXPECT_EQ(a.At(2).I("k"), 3);
    EXPECT_TRUE(a.At(3).IsNull());
    // With four elements the last index is 3; one past it gives an invalid value, unlike the valid
    // null at index 3.
    EXPECT_FALSE(a.At(4).IsValid());
    EXPECT_EQ(root.Length(), 0u); // an object is no array
    EXPECT_FALSE(root.At(0).IsValid());

    QStringList seen;
    a.ForEachElement([&seen](const JsonValue& v) { seen << v.AsText(); });
    // The object and the null both read as empty text, yet they are visited, so the list still has
    // four entries.
    EXPECT_EQ(seen, (QStringList{"10", "x", "", ""}));
    int calls = 0;
    // Walking the elements of something that is not an array does nothing, so the callback must
    // not run.
    root.ForEachElement([&calls](const JsonValue&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(JsonValue, MembersInDocumentOrder)
{
    const JsonValue root = parsed(R"({"b":1,"a":"二","b":3})");
    QStringList seen;
    root.ForEachMember([&seen](std::string_view key, const JsonValue& v) {
        // The key arrives as a view, so its size is passed along rather than relying on a
        // terminator.
        seen << QString::fromUtf8(key.data(), qsizetype(key.size())) + "=" + v.AsText();
    });
    // Walking shows both b members, whereas a lookup by name returns just the first.
    EXPECT_EQ(seen, (QStringList{"b=1", "a=二", "b=3"}));

    // Starts with leftover text to show that the name is overwritten when a member is found and
    // cleared when the object is empty.
    QString name = QStringLiteral("stale");
    EXPECT_EQ(root.FirstMember(&name).AsInt64(), 1);
    EXPECT_EQ(name, QStringLiteral("b"));
    EXPECT_FALSE(parsed("{}").FirstMember(&name).IsValid());
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(root.O("b").FirstMember().IsValid()); // not an object
}

TEST(JsonValue, AValueKeepsItsDocument)
{
    // Both values are declared outside the block so that they outlive the root they are taken
    // from.
    JsonValue kept;
    JsonValue copyOfMember;
    {
        const JsonValue root = ParseJson(std::string(R"({"trade":{"receiver_name":"张三","tid":5}})"));
        kept = root.O("trade");
        // The value passed to the callback is a reference, so it is copied out here; the copy must
        // stay readable after the walk has ended.
        root.O("trade").ForEachMember([&copyOfMember](std::string_view key, const JsonValue& v) {
            if (key == "receiver_name") copyOfMember = v;
        });
    }
    // Another parse on this thread would show up as wrong text or numbers below if the kept values
    // still relied on buffers that the parser reuses.
    ParseJson(std::string_view(R"({"other":"document on the same thread"})"));
    EXPECT_EQ(kept.I("tid"), 5);
    EXPECT_EQ(copyOfMember.AsText(), QStringLiteral("张三"));
}

// ------------------------------------------------------------ text and errors

TEST(ParseJson, ChineseTextSurvivesBothEntryPoints)
{
    const QString text = QStringLiteral(R"({"receiver_address":"浙江省 杭州市 西湖区 文三路 \"一号\"","e":"\u00e9\ud83d\ude00"})");
    for (const JsonValue& root : {ParseJson(text), ParseJson(std::string_view(text.toUtf8().constData()))}) {
        EXPECT_EQ(root.S("receiver_address"), QStringLiteral("浙江省 杭州市 西湖区 文三路 \"一号\""));
        EXPECT_EQ(root.O("receiver_address").AsUtf8View(), "浙江省 杭州市 西湖区 文三路 \"一号\"");
        EXPECT_EQ(root.S("e"), QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80"));
    }
}

TEST(ParseJson, ReportsErrorsWithoutThrowing)
{
    // Besides broken syntax this covers blank input, a cut-off literal, an unknown escape, bytes
    // that are not UTF-8, text after the end of the document and a raw control character inside a
    // string.
    const char* const bad[] = {"", "   ", "{", "[1,]", R"({"a":})", R"({"a" 1})", "tru", R"({"a":"\x"})",
                               "{\"a\":\"\xff\xfe\"}", R"({"a":1} x)", "{\"a\":\"\x01\"}", "\"unterminated"};
    for (const char* text : bad) {
        QString error;
        JsonValue root;
        EXPECT_NO_THROW(root = ParseJson(std::string_view(text), &error)) << text;
        EXPECT_FALSE(root.IsValid()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    EXPECT_FALSE(ParseJson(QStringLiteral("{")).IsValid()); // no error wanted: no crash either

    // A successful parse must clear the message, so a caller can reuse one string across several
    // calls.
    QString error = QStringLiteral("left from before");
    EXPECT_TRUE(ParseJson(std::string_view("[]"), &error).IsArray());
    EXPECT_TRUE(error.isEmpty());
}

TEST(ParseJson, AViewNeedsNoTerminatorOrPadding)
{
    // The view ends inside a larger buffer: the parser must stop at its end.
    const std::string buffer = R"({"a":1}{"b":2})";
    // Seven bytes are exactly {"a":1}; reading one further would meet the second object and fail
    // as trailing content.
    const JsonValue root = ParseJson(std::string_view(buffer.data(), 7));
    EXPECT_EQ(root.I("a"), 1);
}

TEST(ParseJson, LargeReplyThenSmallOnTheSameThread)
{
    // Past the size at which a thread's parser hands its buffers back.
    std::string big = R"({"trade":[)";
    // An element is 56 bytes in UTF-8, so filling 17 MiB takes about 318,000 of them, well above
    // the 100,000 checked below.
    const std::string element = R"({"tid":123456789,"title":"连衣裙 2013 夏季新款"},)";
    while (big.size() < (size_t(17) << 20)) big += element;
    // The last element leaves a trailing comma, which is not valid JSON; overwriting it closes the
    // array.
    big.back() = ']';
    big += '}';
    const JsonValue large = ParseJson(big);
    ASSERT_TRUE(large.IsValid());
    EXPECT_GT(large.O("trade").Length(), 100000u);
    EXPECT_EQ(ParseJson(std::string_view(R"({"x":7})")).I("x"), 7);
    EXPECT_EQ(large.O("trade").At(1).I("tid"), 123456789); // still readable after the parser was reset
}

TEST(ParseJson, SeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    // Sized before the threads start and written by each thread in its own slot alone, so no lock
    // is needed.
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            std::vector<JsonValue> kept;
            for (int i = 0; i < kRounds; ++i) {
                // The padding runs from 0 to 49 * 20 = 980 characters, so successive documents
                // differ in size.
                const std::string text = "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) +
                                         ",\"pad\":\"" + std::string(size_t(i % 50) * 20, 'x') + "\"}";
                kept.push_back(ParseJson(text));
                // Dropping the oldest value in every seventh round frees documents while others
                // from the same thread stay in use. The last round, 299, is not a multiple of 7,
                // so kept is not empty when back() is called.
                if (i % 7 == 0 && !kept.empty()) kept.erase(kept.begin());
            }
            // A value that picked up another thread's document would report a different t.
            for (const JsonValue& v : kept)
                if (v.I("t") != t) ++wrong[size_t(t)];
            if (kept.back().I("i") != kRounds - 1) ++wrong[size_t(t)];
        });
    }
    // The counters are read after the joins, which also keeps the expectations on the main thread.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

} // namespace
