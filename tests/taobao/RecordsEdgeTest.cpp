/*
 * Feeds incomplete, mistyped and malformed JSON, date strings and category XML to the Taobao
 * record types and checks what the fields hold afterwards. JSON goes through ParseJson into a
 * JsonValue and from there into a record's ParseFromJson or, for lists, into ParseObjectArray; the
 * category tree is written to a temporary folder and loaded from there with LoadFromXmlFile. Two
 * outcomes are kept apart: a value that falls back to a default, and an unreadable date-time,
 * which throws TJsonRecordError. The category fixture also points the log folder at its own
 * directory, so a test can check logging by the file left there.
 */
#include "taobao/CategoryRecords.h"
#include "taobao/ItemRecords.h"
#include "taobao/JsonRecord.h"
#include "taobao/TopDateTime.h"
#include "taobao/TradeRecords.h"
#include "taobao/UserRecords.h"

#include "support/Files.h"
#include "net/Log.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace kx::taobao;

namespace {

// A failed ASSERT_TRUE returns from this helper only, not from the calling test. The test then
// runs on with a record that was never filled, so its own expectations may fail too; the JSON
// printed here tells which input was the cause.
template <class R>
void Parse(R& record, const char* json)
{
    const JsonValue root = ParseJson(json);
    ASSERT_TRUE(root.IsValid()) << json;
    record.ParseFromJson(root);
}

// ------------------------------------------------------------ trades and orders

TEST(TradeRecord, WithoutOrdersHasNoRefundedOrder)
{
    // Five shapes that all give an empty list: no "orders", no "order" inside it, an empty array,
    // null, and a single object where an array belongs. In the last one oid 5 is not taken as a
    // list of one.
    for (const char* json : {R"({"tid":1})", R"({"tid":1,"orders":{}})", R"({"tid":1,"orders":{"order":[]}})",
                             R"({"tid":1,"orders":null})", R"({"tid":1,"orders":{"order":{"oid":5}}})"}) {
        TTrade trade;
        Parse(trade, json);
        EXPECT_TRUE(trade.orders.IsEmpty()) << json;
        EXPECT_FALSE(trade.HasRefundedOrder()) << json;
    }
}

TEST(TradeRecord, OrdersAreObjectsOnlyAndOneRefundCounts)
{
    TTrade trade;
    // Seven elements, of which three are objects. The number, the text, the null and the nested
    // array are dropped without leaving gaps, so oid 2, sixth in the JSON, ends up as orders[1].
    Parse(trade, R"({"orders":{"order":[{"oid":1},7,"x",null,[],{"oid":2,"refund_id":88},{"oid":3,"refund_id":0}]}})");
    // An assertion rather than an expectation, because the lines below index the list and must not
    // run on a shorter one.
    ASSERT_EQ(trade.orders.Count(), 3);
    EXPECT_EQ(trade.orders[0]->oid, 1);
    EXPECT_EQ(trade.orders[1]->oid, 2);
    EXPECT_EQ(trade.orders[2]->oid, 3);
    EXPECT_FALSE(trade.orders[0]->IsRefunded());
    EXPECT_TRUE(trade.orders[1]->IsRefunded());
    EXPECT_TRUE(trade.HasRefundedOrder());
}

TEST(TradeRecord, UnsetDateTimesAreTheZeroDateTime)
{
    // An unpaid trade: "pay_time" missing, null or empty.
    for (const char* json : {R"({"created":"2013-08-23 14:05:09"})", R"({"pay_time":null})", R"({"pay_time":""})",
                             R"({"pay_time":{}})"}) {
        TTrade trade;
        Parse(trade, json);
        EXPECT_EQ(trade.pay_time, ZeroDateTime()) << json;
        // A date-time at midnight is written as the date alone, so the zero value prints without
        // "00:00:00".
        EXPECT_EQ(FormatTopDateTime(trade.pay_time), QStringLiteral("1899-12-30")) << json;
    }
}

TEST(TradeRecord, UnreadableDateTimeAbortsTheParse)
{
    // Each entry is a raw JSON value with its own quotes, so that a number and a boolean can be
    // spliced in as well as text. The last one is a date-time without seconds: the time must be
    // complete or absent altogether.
    const char* const bad[] = {R"("2012-13-45")", R"("yesterday")", R"("2013-02-29 10:00:00")",
                               R"("2013-08-23T14:05:09")", R"(20130823)", R"(true)", R"("2013-08-23 14:05")"};
    for (const char* value : bad) {
        // The bad value sits in an order inside the trade, so the error has to pass from the
        // nested record out through the trade's own parse.
        const std::string json = std::string(R"({"tid":1,"orders":{"order":[{"oid":1,"end_time":)") + value + "}]}}";
        TTrade trade;
        // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has
        // to name the key that could not be read.
        try {
            trade.ParseFromJson(ParseJson(json));
            ADD_FAILURE() << "no error for " << value;
        } catch (const TJsonRecordError& e) {
            EXPECT_NE(std::string(e.what()).find("end_time"), std::string::npos) << e.what();
        }
    }
    // A page of trades stops at the bad one.
    TTrades trades;
    // The month and day of tid 2 lack their leading zeros, which is enough to make the date
    // unreadable. Only the exception is checked here, not what the list holds after it.
    EXPECT_THROW(ParseObjectArray(ParseJson(R"([{"tid":1},{"tid":2,"modified":"2013-8-1"},{"tid":3}])"), trades),
                 TJsonRecordError);
}

TEST(TradeRecord, FirstOfARepeatedKeyWins)
{
    TTrade trade;
    // The second "pay_time" would not even read: it is never looked at.
    Parse(trade, R"({"tid":1,"title":"first","tid":2,"title":"second","pay_time":"2013-08-23","pay_time":"bad",
                    "orders":{"order":[{"oid":1}]},"orders":{"order":[{"oid":2},{"oid":3}]}})");
    EXPECT_EQ(trade.tid, 1);
    EXPECT_EQ(trade.title, QStringLiteral("first"));
    // A date without a time is read as midnight of that day.
    EXPECT_EQ(trade.pay_time, QDateTime(QDate(2013, 8, 23), QTime(0, 0)));
    // A repeated list is neither merged nor replaced: one order remains, not two or three.
    ASSERT_EQ(trade.orders.Count(), 1);
    EXPECT_EQ(trade.orders[0]->oid, 1);
}

TEST(TradeRecord, UnexpectedJsonTypesConvertLikeTheFacade)
{
    TTrade trade;
    // Each value has a type its field does not expect. Digits in text become an integer, 5.9 loses
    // its fraction and becomes 5, numbers become text, and true becomes 1 in an integer field.
    // Null and an object both leave a text field empty. None of these throws, unlike an unreadable
    // date-time.
    Parse(trade, R"({"tid":"123","num":5.9,"title":42,"price":12.5,"is_3D":"true","can_rate":1,
                    "buyer_rate":"1","point_fee":true,"receiver_name":null,"seller_nick":{"a":1}})");
    EXPECT_EQ(trade.tid, 123);
    EXPECT_EQ(trade.num, 5);
    EXPECT_EQ(trade.title, QStringLiteral("42"));
    EXPECT_EQ(trade.price, QStringLiteral("12.5"));
    EXPECT_TRUE(trade.is_3D);
    EXPECT_TRUE(trade.can_rate);
    // The text "1" does not count as true, although the number 1 does for can_rate and the text
    // "true" does for is_3D.
    EXPECT_FALSE(trade.buyer_rate);
    EXPECT_EQ(trade.point_fee, 1);
    EXPECT_TRUE(trade.receiver_name.isEmpty());
    EXPECT_TRUE(trade.seller_nick.isEmpty());
}

TEST(TradeRecord, ChineseTextAndMoneyAsSent)
{
    TTrade trade;
    Parse(trade, R"({"receiver_name":"张三","receiver_address":"浙江省 杭州市 西湖区 文三路 90号","payment":"0.10",
                    "post_fee":"10.00","buyer_message":"\u8bf7\u5c3d\u5feb\u53d1\u8d27"})");
    EXPECT_EQ(trade.receiver_name, QStringLiteral("张三"));
    EXPECT_EQ(trade.receiver_address, QStringLiteral("浙江省 杭州市 西湖区 文三路 90号"));
    EXPECT_EQ(trade.payment, QStringLiteral("0.10"));
    EXPECT_EQ(trade.post_fee, QStringLiteral("10.00"));
    EXPECT_EQ(trade.buyer_message, QStringLiteral("请尽快发货"));
}

TEST(TradeRecord, APageOfTradesAndTheLookups)
{
    const JsonValue reply = ParseJson(R"({"trades_sold_get_response":{"total_results":4,"trades":{"trade":[
        {"tid":11,"title":"a"},{"tid":12,"title":"b"},"not a trade",{"tid":11,"title":"c"}]}}})");
    TTrades trades;
    ParseObjectArray(reply.O("trades_sold_get_response").O("trades").O("trade"), trades);
    // The text element is skipped, so indexes count stored trades: "a" is 0, "b" is 1 and "c" is
    // 2.
    ASSERT_EQ(trades.Count(), 3);
    ASSERT_NE(FindTrade(trades, 11), nullptr);
    EXPECT_EQ(FindTrade(trades, 11)->title, QStringLiteral("a")); // the earlier of two
    EXPECT_EQ(IndexOfTrade(trades, 11), 0);
    EXPECT_EQ(IndexOfTrade(trades, 12), 1);
    EXPECT_EQ(FindTrade(trades, 99), nullptr);
    EXPECT_EQ(IndexOfTrade(trades, 99), -1);
    EXPECT_EQ(FindTrade(TTrades(), 11), nullptr);

    ParseObjectArray(JsonValue(), trades); // missing: nothing added
    ParseObjectArray(reply.O("trades_sold_get_response"), trades); // not an array either
    // Still three: neither call clears what the list held before.
    EXPECT_EQ(trades.Count(), 3);
}

// ------------------------------------------------------------ the other records

TEST(OtherRecords, ItemWithItsLocation)
{
    TItem item;
    Parse(item, R"({"num_iid":3,"location":{"city":"杭州","state":"浙江","zip":"310000"},"title":"连衣裙"})");
    EXPECT_EQ(item.num_iid, 3);
    EXPECT_EQ(item.location.city, QStringLiteral("杭州"));
    EXPECT_EQ(item.location.state, QStringLiteral("浙江"));
    EXPECT_EQ(item.title, QStringLiteral("连衣裙"));

    TItem noLocation;
    // Text in place of the location object is ignored, and the nested record keeps its defaults.
    Parse(noLocation, R"({"location":"杭州"})");
    EXPECT_TRUE(noLocation.location.city.isEmpty());
}

TEST(OtherRecords, ItemImageUserAndCategory)
{
    TItem_img img;
    Parse(img, R"({"id":77,"url":"http://img.example/1.jpg","created":"2013-08-23 14:05:09"})");
    EXPECT_EQ(img.id, 77);
    EXPECT_EQ(img.url, QStringLiteral("http://img.example/1.jpg"));
    EXPECT_EQ(img.created, QDateTime(QDate(2013, 8, 23), QTime(14, 5, 9)));

    TItem_cat cat;
    Parse(cat, R"({"cid":16,"parent_cid":0,"name":"女装/女士精品","is_parent":true,"status":"normal","sort_order":3})");
    EXPECT_EQ(cat.cid, 16);
    EXPECT_EQ(cat.name, QStringLiteral("女装/女士精品"));
    EXPECT_TRUE(cat.is_parent);
    EXPECT_EQ(cat.status, QStringLiteral("normal"));
    EXPECT_EQ(cat.sort_order, 3);
    EXPECT_TRUE(cat.children.IsEmpty());
}

TEST(OtherRecords, AppCustomerServiceTypesInOrder)
{
    TApp_Customer customer;
    // The list is wrapped in an object under "string". A number in it is converted to text,
    // whereas a list of orders drops elements that are not objects.
    Parse(customer, R"({"nick":"卖家甲","created":"2013-01-02 03:04:05","status":"normal",
                       "type":{"string":["get_trade","notify_item",3]}})");
    EXPECT_EQ(customer.nick, QStringLiteral("卖家甲"));
    EXPECT_EQ(customer.created, QDateTime(QDate(2013, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(customer.type, (QStringList{"get_trade", "notify_item", "3"}));

    TApp_Customer noTypes;
    Parse(noTypes, R"({"nick":"x","type":"get_trade"})");
    EXPECT_TRUE(noTypes.type.isEmpty());
}

// ------------------------------------------------------------ the date-time reader

TEST(TopDateTimeReader, ReadsOnlyTheExactForm)
{
    // The expected value is compared only for rows that are ok, so the failing rows leave it as a
    // null QDateTime.
    struct Case {
        const char* text;
        bool ok;
        QDateTime expected;
    };
    // The zero date-time is itself readable text, so success must be taken from the return value
    // and not from comparing the result with ZeroDateTime. February 29 appears twice: accepted for
    // 2012, a leap year, and refused for 2013.
    const Case cases[] = {
        {"2013-08-23 14:05:09", true, QDateTime(QDate(2013, 8, 23), QTime(14, 5, 9))},
        {"2013-08-23", true, QDateTime(QDate(2013, 8, 23), QTime(0, 0))},
        {"2012-02-29 23:59:59", true, QDateTime(QDate(2012, 2, 29), QTime(23, 59, 59))},
        {"1899-12-30", true, ZeroDateTime()},
        {"", false, {}},
        {"2012-13-45", false, {}},
        {"2013-02-29", false, {}},
        {"yesterday", false, {}},
        {"2013-8-23", false, {}},
        {"2013-08-23 24:00:00", false, {}},
        {"2013-08-23 14:60:00", false, {}},
        {"2013-08-23 14:05:60", false, {}},
        {"2013-08-23T14:05:09", false, {}},
        {" 2013-08-23", false, {}},
        {"2013-08-23 14:05:09 ", false, {}},
        {"0000-01-01", false, {}},
        {"2013/08/23", false, {}},
        {"2013-08-2x", false, {}},
    };
    for (const Case& c : cases) {
        QDateTime value = ZeroDateTime();
        EXPECT_EQ(TryParseTopDateTime(c.text, value), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(value, ZeroDateTime()) << c.text; // left alone
            continue;
        }
        EXPECT_EQ(value, c.expected) << c.text;
        EXPECT_EQ(value.date(), c.expected.date()) << c.text;
        EXPECT_EQ(value.time(), c.expected.time()) << c.text;
        // Formatting gives back exactly the text that was read, including the short form for
        // midnight.
        EXPECT_EQ(FormatTopDateTime(value), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(TopDateTimeReader, FollowsDaylightSavingOfTheLocalZone)
{
    // A zone with daylight saving: winter and summer hours get their own
    // offsets. A fresh thread starts with an empty offset cache.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    std::thread([] {
        // Berlin skips from 02:00 to 03:00 on 31 March 2013, so 01:59:59 and 03:00:00 are one
        // second apart with offsets of 3600 and 7200 seconds. The October time lies after the hour
        // that occurs twice, which would be ambiguous. The last entry returns to the first day
        // once other offsets have been used.
        for (const char* text : {"2013-01-15 12:00:00", "2013-07-15 12:00:00", "2013-03-31 01:59:59",
                                 "2013-03-31 03:00:00", "2013-10-27 04:00:00", "2013-01-15 12:30:00"}) {
            QDateTime value;
            ASSERT_TRUE(TryParseTopDateTime(text, value)) << text;
            // Qt's own parser, working in the same zone, supplies the reference value.
            const QDateTime local = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            EXPECT_EQ(value.toMSecsSinceEpoch(), local.toMSecsSinceEpoch()) << text;
            EXPECT_EQ(value.offsetFromUtc(), local.offsetFromUtc()) << text;
        }
    }).join();
    if (savedTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", savedTz);
}

// ------------------------------------------------------------ Item_cats.xml

// Four levels below the root; names in Chinese, the file in GBK.
const char kItemCats[] = R"(<?xml version="1.0" encoding="GB2312"?>
<Item_cats>
  <Item_cat cid="16" parent_cid="0" name="女装/女士精品" is_parent="true" status="normal" sort_order="1">
    <Item_cat cid="1623" parent_cid="16" name="半身裙" is_parent="true" status="normal" sort_order="2">
      <Item_cat cid="162301" parent_cid="1623" name="A字裙" is_parent="true" status="normal" sort_order="3">
        <Item_cat cid="16230101" parent_cid="162301" name="四级类目" is_parent="false" status="deleted" sort_order="4"/>
      </Item_cat>
    </Item_cat>
    <Item_cat cid="1624" parent_cid="16" name="连衣裙" is_parent="false" status="normal" sort_order="5"/>
  </Item_cat>
  <Item_cat cid="30" parent_cid="0" name="男装" is_parent="False" status="normal" sort_order="x"/>
</Item_cats>
)";

class ItemCatsFile : public ::testing::Test {
protected:
    // Logs are closed before the folder changes, so that nothing left open by an earlier test
    // carries over into this one.
    void SetUp() override
    {
        kx::net::CloseAllLogs();
        kx::net::SetLogFolder(dir.path());
    }
    // Runs before the fixture's members are destroyed, so the logs are closed while dir still
    // exists.
    void TearDown() override { kx::net::CloseAllLogs(); }

    // Returns the path even when writing failed. ASSERT macros cannot be used in a function that
    // returns a value, so the failure is only recorded.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.file(QStringLiteral("Item_cats.xml"));
        EXPECT_TRUE(kx::test::writeBytes(path, bytes));
        return path;
    }

    kx::test::TempDir dir;
};

TEST_F(ItemCatsFile, LoadsEveryLevelInDocumentOrder)
{
    const QByteArray gbk = kx::text::toGbk(QString::fromUtf8(kItemCats));
    // If the bytes were valid UTF-8, the load could succeed without any GBK decoding and the test
    // would prove nothing.
    ASSERT_FALSE(kx::text::isValidUtf8(gbk)); // really GBK on disk
    TItem_cats cats;
    ASSERT_TRUE(cats.LoadFromXmlFile(write(gbk)));

    ASSERT_EQ(cats.Count(), 2);
    const TItem_cat* women = cats[0];
    EXPECT_EQ(women->cid, 16);
    EXPECT_EQ(women->name, QStringLiteral("女装/女士精品"));
    EXPECT_TRUE(women->is_parent);
    EXPECT_EQ(women->sort_order, 1);
    ASSERT_EQ(women->children.Count(), 2);
    EXPECT_EQ(women->children[0]->name, QStringLiteral("半身裙"));
    EXPECT_EQ(women->children[1]->name, QStringLiteral("连衣裙"));
    const TItem_cat* third = women->children[0]->children[0];
    EXPECT_EQ(third->parent_cid, 1623);
    ASSERT_EQ(third->children.Count(), 1);
    const TItem_cat* fourth = third->children[0];
    EXPECT_EQ(fourth->cid, 16230101);
    EXPECT_EQ(fourth->name, QStringLiteral("四级类目"));
    EXPECT_EQ(fourth->status, QStringLiteral("deleted"));
    EXPECT_FALSE(fourth->is_parent);
    EXPECT_EQ(cats[1]->name, QStringLiteral("男装"));
    EXPECT_FALSE(cats[1]->is_parent);
    EXPECT_EQ(cats[1]->sort_order, 0); // not a number: as if missing

    // Three levels are searched; the fourth is loaded but not found.
    EXPECT_EQ(FindCategory(cats, 16), women);
    EXPECT_EQ(FindCategory(cats, 1624), women->children[1]);
    EXPECT_EQ(FindCategory(cats, 162301), third);
    EXPECT_EQ(FindCategory(cats, 30), cats[1]);
    // This category is reachable through children, as shown above, yet the lookup gives null. Code
    // that needs the fourth level has to walk the tree itself.
    EXPECT_EQ(FindCategory(cats, 16230101), nullptr);
    EXPECT_EQ(FindCategory(cats, 999), nullptr);
}

TEST_F(ItemCatsFile, AppendsToWhatIsThere)
{
    const QString path = write(kx::text::toGbk(QString::fromUtf8(kItemCats)));
    TItem_cats cats;
    cats.Emplace()->cid = 1;
    ASSERT_TRUE(cats.LoadFromXmlFile(path));
    // Count covers the top level only: the one already there plus two from the file, which holds
    // six categories in all.
    ASSERT_EQ(cats.Count(), 3);
    EXPECT_EQ(cats[0]->cid, 1);
    EXPECT_EQ(cats[1]->cid, 16);
}

TEST_F(ItemCatsFile, MissingFileChangesNothingAndLogsNothing)
{
    TItem_cats cats;
    cats.Emplace()->cid = 1;
    EXPECT_FALSE(cats.LoadFromXmlFile(dir.file(QStringLiteral("Item_cats.xml"))));
    EXPECT_EQ(cats.Count(), 1);
    kx::net::CloseAllLogs();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("TaoBaoAPI.log"))));
}

TEST_F(ItemCatsFile, MalformedFileAddsNothingAndIsLogged)
{
    TItem_cats cats;
    // The text ends with both elements still open. The start tag of category 1 was complete, but
    // it is not kept: a file that fails to parse adds nothing.
    EXPECT_FALSE(cats.LoadFromXmlFile(write("<?xml version=\"1.0\" encoding=\"GB2312\"?><Item_cats><Item_cat cid=\"1\">")));
    EXPECT_TRUE(cats.IsEmpty());
    // Closed first, so that what was logged is in the file before it is read back.
    kx::net::CloseAllLogs();
    EXPECT_TRUE(kx::test::readBytes(dir.file(QStringLiteral("TaoBaoAPI.log"))).contains("TItem_cats.LoadFromXmlFile"));
}

} // namespace
