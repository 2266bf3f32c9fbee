/*
 * Checks how request parameters are collected, sorted, signed and turned into an address. Names
 * and values become a TQueryParameters list, which BuildQuery completes with system parameters
 * where the method asks for them, sorts and signs; RequestAddress then puts the query behind the
 * URL for the kind of method. Expected signatures are MD5 sums over text written out by hand, so
 * an error in the order or in the encoding shows up. The Signing fixture supplies fixed
 * credentials and a fixed clock.
 */
#include "taobao/QueryParameters.h"
#include "taobao/TaoBaoAPIItem.h"
#include "taobao/TopProtocol.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kx::taobao;

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Flattens the list into values that can be compared in one step. Integers appear as their text.
Pairs pairsOf(const TQueryParameters& list)
{
    Pairs out;
    for (const TQueryParameter* p : list) out.emplace_back(p->Name, p->ValueText());
    return out;
}

// Independent of the code under test: Qt's MD5 over the exact text.
QString md5Of(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

class Signing : public ::testing::Test {
protected:
    void SetUp() override
    {
        auth.FAppKey = QStringLiteral("12345678");
        auth.FAppSecret = QStringLiteral("s3cr3t");
        auth.FAPIUrl = QStringLiteral("https://gw.example/router/rest");
        auth.FSessionUrl = QStringLiteral("https://container.example/container");
        auth.FStreamUrl = QStringLiteral("https://stream.example/stream");
        auth.Session().FSessionKey = QStringLiteral("sess-KEY");
        // The timestamp is part of the signed text, so a running clock would give a different
        // signature each time.
        auth.SetClock([] { return QDateTime(QDate(2013, 8, 23), QTime(14, 5, 9)); });
        ordinary = CreateAPIItem<TTaoBaoAPINormalItem>();
        ordinary->MethodName = QStringLiteral("taobao.trades.sold.get");
    }

    // A method that sends no system parameters, only its own.
    std::unique_ptr<TTaoBaoAPIItem> bareItem(uint8_t kind)
    {
        auto item = CreateAPIItem<TTaoBaoAPIItem>();
        item->MethodName = QStringLiteral("taobao.refresh.sessionkey");
        item->Kind = kind;
        return item;
    }

    // In these tests format 0 asks for json and 1 for xml. If BuildQuery refuses, the failure is
    // recorded and the returned text is what was left in query, normally nothing.
    QString build(const TTaoBaoAPIItem& api, const QStringList& names, const std::vector<TParamValue>& values,
                  int format = 0)
    {
        QString query;
        EXPECT_TRUE(auth.BuildQuery(api, format, names, values, query));
        return query;
    }

    TTaoBaoAuth_TopProtocal auth;
    std::unique_ptr<TTaoBaoAPIItem> ordinary;
};

} // namespace

TEST(QueryParametersTest, UrlEncodeKeepsOnlyUnreservedBytes)
{
    EXPECT_EQ(URLEncode("AZaz09-._~"), QStringLiteral("AZaz09-._~"));
    // A blank becomes %20 and never a plus sign, and a literal plus is encoded as %2B, so the two
    // cannot be confused.
    EXPECT_EQ(URLEncode("a b&c=d/e+f%"), QStringLiteral("a%20b%26c%3Dd%2Fe%2Bf%25"));
    EXPECT_EQ(URLEncode(QStringLiteral("张三").toUtf8()), QStringLiteral("%E5%BC%A0%E4%B8%89"));
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    EXPECT_EQ(URLEncode(QByteArray("\x00\xff", 2)), QStringLiteral("%00%FF"));
}

TEST(QueryParametersTest, QueryAndSignTextsSkipOrKeepEmptyValues)
{
    TQueryParameters list;
    list.Add(QStringLiteral("q"), QStringLiteral("张三 & 李四"));
    list.Add(QStringLiteral("empty"), QString());
    list.Add(QStringLiteral("n"), int64_t(-42));
    EXPECT_EQ(list.ToQueryString(), QStringLiteral("q=%E5%BC%A0%E4%B8%89%20%26%20%E6%9D%8E%E5%9B%9B&n=-42"));
    // Unlike the query, the text to sign takes values unencoded and keeps the name of an empty
    // one: "empty" adds only itself and runs straight into "n-42".
    EXPECT_EQ(list.ToSignString(), QStringLiteral("q张三 & 李四emptyn-42"));
}

TEST(QueryParametersTest, FindIsExactAndReturnsTheFirst)
{
    TQueryParameters list;
    list.Add(QStringLiteral("a"), QStringLiteral("1"));
    list.Add(QStringLiteral("A"), QStringLiteral("2"));
    list.Add(QStringLiteral("a"), QStringLiteral("3"));
    ASSERT_NE(list.Find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(list.Find(QStringLiteral("a"))->ValueText(), QStringLiteral("1"));
    EXPECT_EQ(list.Find(QStringLiteral("A"))->ValueText(), QStringLiteral("2"));
    EXPECT_EQ(list.Find(QStringLiteral("b")), nullptr);
}

TEST(QueryParametersTest, SortIsByteOrderAndStable)
{
    TQueryParameters list;
    // Upper case sorts before lower case in byte order, so Z comes first. Both "fields" entries
    // keep their order of insertion, the empty one ahead of "second".
    for (const char* name : {"start_created", "page_size", "fields", "sign_method", "page_no", "app_key", "Z"})
        list.Add(QString::fromLatin1(name), QString());
    list.Add(QStringLiteral("fields"), QStringLiteral("second"));
    list.Sort();
    const Pairs expected = {{"Z", ""},           {"app_key", ""},     {"fields", ""},       {"fields", "second"},
                            {"page_no", ""},     {"page_size", ""},   {"sign_method", ""}, {"start_created", ""}};
    EXPECT_EQ(pairsOf(list), expected);
}

TEST(QueryParametersTest, ParseQuery)
{
    struct Case {
        const char* name;
        QString text;
        bool skipToQuestionMark;
        Pairs expected;
    };
    // Inside quotes a blank does not end the pair and a doubled quote stands for one, so "a=x
    // ""y"" z" gives the value x "y" z. Outside quotes, blanks and control characters separate
    // pairs just as & does. A piece without = is dropped, but an empty name or an empty value is
    // kept.
    const Case cases[] = {
        {"plain pairs", "a=1&b=2", false, {{"a", "1"}, {"b", "2"}}},
        {"no percent-decoding", "a=%20+x", false, {{"a", "%20+x"}}},
        {"split at the first =", "a=b=c", false, {{"a", "b=c"}}},
        {"quoted pair with doubled quotes", "\"a=x \"\"y\"\" z\"&b=2", false, {{"a", "x \"y\" z"}, {"b", "2"}}},
        {"quoted pair left open", "\"a=x y", false, {{"a", "x y"}}},
        {"blank ends a pair", "a=1 b=2", false, {{"a", "1"}, {"b", "2"}}},
        {"control characters end pairs", "a=1\tb=2\r\nc=3", false, {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"leading blanks skipped", "  \t a=1 & b=2", false, {{"a", "1"}, {"b", "2"}}},
        {"empty name", "=v&x=", false, {{"", "v"}, {"x", ""}}},
        {"pairs without = and empty pairs skipped", "&&flag&a=1&", false, {{"a", "1"}}},
        {"empty text", "", false, {}},
        {"skip to ?", "http://h/p?a=1&b=2", true, {{"a", "1"}, {"b", "2"}}},
        {"skip flag without ?", "a=1", true, {{"a", "1"}}},
        {"? kept without the flag", "http://h/p?a=1&b=2", false, {{"http://h/p?a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        auto list = TQueryParameters::ParseQuery(c.text, c.skipToQuestionMark);
        EXPECT_EQ(pairsOf(*list), c.expected) << c.name;
    }
}

TEST_F(Signing, WorkedExampleOfAnOrdinaryMethod)
{
    const QString query = build(*ordinary, {"fields", "page_no", "buyer_nick"},
                                {QStringLiteral("tid,status"), int64_t(1), QString()});
    // The pairs follow the byte order of their names, with nothing between name and value, and the
    // secret stands at both ends. The empty buyer_nick appears here by name although it is absent
    // from the query, and the comma in "tid,status" is not encoded. The signature itself goes last
    // in the query, outside the sorting.
    const QString expectedSign = md5Of(
        "s3cr3t"
        "app_key12345678"
        "buyer_nick"
        "fieldstid,status"
        "formatjson"
        "methodtaobao.trades.sold.get"
        "page_no1"
        "sessionsess-KEY"
        "sign_methodmd5"
        "timestamp2013-08-23 14:05:09"
        "v2.0"
        "s3cr3t");
    EXPECT_EQ(query, "app_key=12345678&fields=tid%2Cstatus&format=json&method=taobao.trades.sold.get&page_no=1"
                     "&session=sess-KEY&sign_method=md5&timestamp=2013-08-23%2014%3A05%3A09&v=2.0&sign=" +
                         expectedSign);
    EXPECT_EQ(expectedSign.size(), 32);
    EXPECT_EQ(auth.RequestAddress(*ordinary, query), "https://gw.example/router/rest?" + query);
}

TEST_F(Signing, ValuesAreSentAsPercentEncodedUtf8)
{
    const QString query = build(*ordinary, {"q"}, {QStringLiteral("张三 & co")});
    // The & on both sides shows that the encoded value stays one parameter; a raw & inside it
    // would have split it in two.
    EXPECT_TRUE(query.contains(QStringLiteral("&q=%E5%BC%A0%E4%B8%89%20%26%20co&"))) << query.toStdString();
}

TEST_F(Signing, FlagsChooseTheSystemParametersAndTheFormat)
{
    ordinary->AddSession = false;
    ordinary->AddTimestamp = false;
    const QString query = build(*ordinary, {}, {}, 1);
    // Cuts the query before its signature. The pattern includes the = so that it does not match
    // sign_method.
    EXPECT_EQ(query.section(QStringLiteral("&sign="), 0, 0),
              QStringLiteral("app_key=12345678&format=xml&method=taobao.trades.sold.get&sign_method=md5&v=2.0"));
}

TEST_F(Signing, SecretCopiesDependOnTheKind)
{
    // Already in sorted order, while the names are passed to build in another order, so the test
    // also covers sorting for methods without system parameters.
    const QString pairs = QStringLiteral("appkey12345678refresh_tokenr-TOKsessionkeysess-KEY");
    const struct {
        uint8_t kind;
        QString signed_;
    } cases[] = {
        {kApiKindNormal, "s3cr3t" + pairs + "s3cr3t"},
        {kApiKindAsyncTask, "s3cr3t" + pairs + "s3cr3t"},
        {kApiKindStream, "s3cr3t" + pairs + "s3cr3t"},
        {kApiKindRefresh, pairs + "s3cr3t"},
        {7, QString()},
    };
    for (const auto& c : cases) {
        auto item = bareItem(c.kind);
        const QString query = build(*item, {"sessionkey", "appkey", "refresh_token"},
                                    {QStringLiteral("sess-KEY"), QStringLiteral("12345678"), QStringLiteral("r-TOK")});
        // A refresh signs with the secret at the end only. The unlisted kind 7 is not refused: its
        // query is built with the MD5 of an empty text as signature.
        EXPECT_EQ(query, "appkey=12345678&refresh_token=r-TOK&sessionkey=sess-KEY&sign=" + md5Of(c.signed_))
            << int(c.kind);
    }
}

TEST_F(Signing, AddressByKind)
{
    // The refresh address is the session URL with "/refresh" added. An unlisted kind gives an
    // empty address, which is how a caller can notice it, since BuildQuery does not refuse such a
    // kind.
    const struct {
        uint8_t kind;
        QString address;
    } cases[] = {
        {kApiKindNormal, "https://gw.example/router/rest?q=1"},
        {kApiKindAsyncTask, "https://gw.example/router/rest?q=1"},
        {kApiKindStream, "https://stream.example/stream?q=1"},
        {kApiKindRefresh, "https://container.example/container/refresh?q=1"},
        {9, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(auth.RequestAddress(*bareItem(c.kind), "q=1"), c.address) << int(c.kind);
}

TEST_F(Signing, RefusesMismatchedArraysAndUnknownFormats)
{
    // Any text will do here, as long as a refused call can be seen to leave it unchanged. The four
    // calls have too few values, too many values, and a format just above and just below the
    // accepted 0 and 1.
    QString query = QStringLiteral("untouched");
    EXPECT_FALSE(auth.BuildQuery(*ordinary, 0, {"a", "b"}, {QStringLiteral("1")}, query));
    EXPECT_FALSE(auth.BuildQuery(*ordinary, 0, {"a"}, {QStringLiteral("1"), int64_t(2)}, query));
    EXPECT_FALSE(auth.BuildQuery(*ordinary, 2, {}, {}, query));
    EXPECT_FALSE(auth.BuildQuery(*ordinary, -1, {}, {}, query));
    EXPECT_EQ(query, QStringLiteral("untouched"));
}
