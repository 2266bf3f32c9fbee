/*
 * Builds a JSON reply in the shape of Taobao's sold-trades response, filled with invented trades.
 * GenerateTradesReply writes the envelope, WriteTrade a trade and WriteOrder the orders nested in
 * it, all appending to the single string of one Writer. Every random choice draws on that Writer's
 * seeded generator, so in the same build a seed and count give the same text again. Adding,
 * removing or moving a draw changes the values that follow it.
 */
#include "bench/taobao/TradeJsonGenerator.h"

#include <cstdio>
#include <random>
#include <string_view>

namespace kx::bench {

namespace {

const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "欧阳", "司马"};
const char* const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "洋", "艳", "勇", "军", "杰"};
// States, cities and districts are parallel lists: one index from 0 to 7 picks a matching place
// from all three, as index 0 gives 浙江省, 杭州市, 西湖区. Keep their lengths and order equal.
const char* const kStates[] = {"浙江省", "江苏省", "广东省", "北京", "上海", "四川省", "湖北省", "山东省"};
const char* const kCities[] = {"杭州市", "南京市", "广州市", "北京市", "上海市", "成都市", "武汉市", "青岛市"};
const char* const kDistricts[] = {"西湖区", "鼓楼区", "天河区", "海淀区", "浦东新区", "武侯区", "洪山区", "市南区"};
const char* const kStreets[] = {"文三路", "中山北路", "天河路", "中关村大街", "世纪大道", "人民南路", "珞喻路"};
const char* const kTitles[] = {"2013夏季新款韩版修身显瘦雪纺连衣裙", "纯棉短袖T恤男 圆领宽松大码",
                               "真皮女包 单肩斜挎 时尚百搭", "儿童运动鞋 透气防滑 春秋款",
                               "有机绿茶 明前龙井 250g 礼盒装", "不锈钢保温杯 500ml 大容量"};
const char* const kStatuses[] = {"WAIT_SELLER_SEND_GOODS", "WAIT_BUYER_CONFIRM_GOODS", "TRADE_FINISHED",
                                 "WAIT_BUYER_PAY", "TRADE_CLOSED"};
// The two empty entries leave about two trades in five without a message.
const char* const kMessages[] = {"", "", "请尽快发货，谢谢！", "要红色的，不要发错了", "周末不在家，请工作日送达"};

// Appends JSON piece by piece, tracking only whether the next member needs a comma. Keys and texts
// are written without escaping, so they must hold no quotes, backslashes or control characters.
class Writer {
public:
    explicit Writer(uint32_t seed) : FRandom(seed) {}

    // Gives direct access for array brackets and the commas between elements, which the member
    // functions do not write.
    std::string& Out() { return FOut; }

    // Yields 0 to count - 1; count must be positive, as 0 would divide by zero.
    int Pick(int count) { return int(FRandom() % uint32_t(count)); }
    template <size_t N>
    const char* Pick(const char* const (&list)[N])
    {
        return list[Pick(int(N))];
    }

    // Puts a comma before each member except an object's first, and ends after the colon, so the
    // caller must write a value next.
    void Key(std::string_view key)
    {
        if (!FFirst) FOut += ',';
        FFirst = false;
        FOut += '"';
        FOut += key;
        FOut += "\":";
    }
    void Text(std::string_view key, std::string_view value)
    {
        Key(key);
        FOut += '"';
        FOut += value;
        FOut += '"';
    }
    void Int(std::string_view key, int64_t value)
    {
        Key(key);
        FOut += std::to_string(value);
    }
    void Bool(std::string_view key) { Key(key), FOut += Pick(2) ? "true" : "false"; }
    // Writes the amount as a string, with whole yuan below maxYuan and cents of 00, 25, 50 or 75;
    // a maxYuan of 500 gives at most "499.75".
    void Money(std::string_view key, int maxYuan)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d.%02d", Pick(maxYuan), Pick(4) * 25);
        Text(key, buffer);
    }
    // Days stop at 28 so that each month has them. Each call draws afresh, so a trade's dates
    // stand in no order to one another.
    void Date(std::string_view key)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "2013-%02d-%02d %02d:%02d:%02d", 1 + Pick(12), 1 + Pick(28), Pick(24),
                      Pick(60), Pick(60));
        Text(key, buffer);
    }
    std::string Name() { return std::string(Pick(kSurnames)) + Pick(kGiven); }
    // The first digit is 1 to 9, which keeps the number at its full length. The result is text
    // because some callers ask for 24 digits, more than a 64-bit integer holds.
    std::string Digits(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i) s += char('0' + (i == 0 ? 1 + Pick(9) : Pick(10)));
        return s;
    }
    void Open()
    {
        FOut += '{';
        FFirst = true;
    }
    // The closed object is itself inside a member of the enclosing one, so the next key out there
    // needs a comma. That is why one flag is enough for any nesting.
    void Close()
    {
        FOut += '}';
        FFirst = false;
    }

private:
    std::mt19937 FRandom;
    std::string FOut;
    bool FFirst = true;
};

void WriteOrder(Writer& w, int64_t tid, int index, const std::string& buyer)
{
    w.Open();
    // The index runs from 0 to 2, so the ids within a trade differ in the last digit: trade
    // 200000000000 has 2000000000000, 2000000000001 and so on. More than ten orders would run into
    // the next trade number's range.
    w.Int("oid", tid * 10 + index);
    w.Int("num", 1 + w.Pick(3));
    w.Int("num_iid", 10000000000 + w.Pick(1000000));
    w.Int("item_meal_id", 0);
    // About one order in ten gets a refund id, the others 0. The second draw happens only for
    // those.
    w.Int("refund_id", w.Pick(10) == 0 ? 20000000000 + w.Pick(1000000) : 0);
    w.Int("cid", 50010850);
    w.Date("modified");
    w.Date("end_time");
    w.Date("timeout_action_time");
    w.Bool("is_oversold");
    w.Bool("is_service_order");
    w.Bool("buyer_rate");
    w.Bool("seller_rate");
    w.Text("status", w.Pick(kStatuses));
    w.Text("title", w.Pick(kTitles));
    w.Money("price", 500);
    w.Money("total_fee", 1000);
    w.Money("payment", 1000);
    w.Money("discount_fee", 20);
    w.Money("adjust_fee", 10);
    w.Text("sku_id", w.Digits(11));
    w.Text("sku_properties_name", "颜色分类:浅蓝色;尺码:XL");
    w.Text("outer_sku_id", "SKU-" + w.Digits(6));
    w.Text("outer_iid", "KX-" + w.Digits(5));
    w.Text("order_from", "WAP,WAP");
    w.Text("item_meal_name", "");
    w.Text("pic_path", "http://img08.taobaocdn.com/bao/uploaded/i8/T1jVXXXePbXXaoPB6a_091917.jpg");
    w.Text("seller_nick", "凯迅旗舰店");
    w.Text("buyer_nick", buyer);
    w.Text("refund_status", "NO_REFUND");
    w.Text("snapshot_url", "l:" + w.Digits(12) + "_1");
    w.Text("snapshot", "");
    w.Text("seller_type", "B");
    w.Close();
}

void WriteTrade(Writer& w, int64_t tid)
{
    // Drawn once and passed to WriteOrder, so the trade and its orders name the same buyer.
    const std::string buyer = w.Name() + w.Digits(3);
    const std::string receiver = w.Name();
    const int place = w.Pick(8);
    w.Open();
    w.Int("tid", tid);
    w.Int("num", 1 + w.Pick(5));
    w.Int("num_iid", 10000000000 + w.Pick(1000000));
    w.Int("point_fee", w.Pick(100));
    w.Int("alipay_id", 2088000000000000 + w.Pick(1000000));
    w.Int("buyer_flag", w.Pick(6));
    w.Int("seller_flag", w.Pick(6));
    w.Int("buyer_obtain_point_fee", w.Pick(50));
    w.Date("created");
    w.Date("modified");
    w.Date("pay_time");
    w.Date("end_time");
    w.Date("consign_time");
    w.Date("timeout_action_time");
    for (const char* key : {"has_post_fee", "is_lgtype", "is_brand_sale", "is_force_wlb", "has_yfx",
                            "has_buyer_message", "can_rate", "buyer_rate", "seller_rate", "is_3D"})
        w.Bool(key);
    w.Text("title", "凯迅旗舰店");
    w.Text("status", w.Pick(kStatuses));
    w.Text("_type", "fixed");
    for (const char* key : {"price", "total_fee", "payment"}) w.Money(key, 2000);
    for (const char* key : {"post_fee", "discount_fee", "adjust_fee", "seller_cod_fee", "buyer_cod_fee", "cod_fee"})
        w.Money(key, 30);
    w.Text("cod_status", "NEW_CREATED");
    for (const char* key : {"credit_card_fee", "commission_fee", "express_agency_fee", "available_confirm_fee",
                            "received_payment", "step_paid_fee", "yfx_fee"})
        w.Money(key, 50);
    w.Text("step_trade_status", "");
    w.Text("yfx_id", w.Digits(10));
    w.Text("lg_aging", "");
    w.Text("buyer_nick", buyer);
    w.Text("buyer_memo", "");
    w.Text("buyer_message", w.Pick(kMessages));
    w.Text("buyer_alipay_no", "1" + w.Digits(10));
    w.Text("buyer_area", std::string(kStates[place]) + kCities[place] + " 电信");
    w.Text("buyer_email", "buyer" + w.Digits(6) + "@example.com");
    w.Text("receiver_name", receiver);
    w.Text("receiver_state", kStates[place]);
    w.Text("receiver_city", kCities[place]);
    w.Text("receiver_district", kDistricts[place]);
    // The 7 is the length of kStreets and must change with it.
    w.Text("receiver_address", std::string(kStreets[w.Pick(7)]) + w.Digits(3) + "号 " + w.Digits(1) + "幢" +
                                   w.Digits(3) + "室");
    w.Text("receiver_zip", w.Digits(6));
    w.Text("receiver_mobile", "13" + w.Digits(9));
    w.Text("receiver_phone", "0571-" + w.Digits(8));
    w.Text("seller_nick", "凯迅旗舰店");
    // Empty for three draws in four; the invoice name and promotion below work the same way,
    // filled in one trade of five and one of three.
    w.Text("seller_memo", w.Pick(4) ? "" : "已核对地址，顺丰发货");
    w.Text("seller_alipay_no", "kaixun@example.com");
    w.Text("seller_mobile", "13900000000");
    w.Text("seller_phone", "0571-88888888");
    w.Text("seller_name", "凯迅贸易有限公司");
    w.Text("seller_email", "shop@example.com");
    w.Text("alipay_no", "2013" + w.Digits(24));
    w.Text("alipay_url", "https://trade.alipay.com/trade/detail.htm?tradeNo=" + w.Digits(16));
    w.Text("alipay_warn_msg", "");
    w.Text("invoice_name", w.Pick(5) ? "" : "杭州某某科技有限公司");
    w.Text("area_id", w.Digits(6));
    w.Text("nut_feature", "");
    w.Text("mark_desc", "");
    w.Text("eticket_ext", "");
    w.Text("shipping_type", "express");
    w.Text("trade_from", "WAP,JHS");
    w.Text("trade_memo", "");
    w.Text("pic_path", "http://img08.taobaocdn.com/bao/uploaded/i8/T1jVXXXePbXXaoPB6a_091917.jpg");
    w.Text("snapshot_url", "");
    w.Text("snapshot", "");
    w.Text("promotion", w.Pick(3) ? "" : "满100减10");
    w.Key("orders");
    w.Out() += "{\"order\":[";
    const int orders = 1 + w.Pick(3);
    for (int i = 0; i < orders; ++i) {
        // Open() writes no comma, so the array elements are separated by hand here.
        if (i) w.Out() += ',';
        WriteOrder(w, tid, i, buyer);
    }
    w.Out() += "]}";
    w.Close();
}

} // namespace

// A count of 0 gives a well-formed reply with an empty trade array. The count itself is not a
// draw, so with the same seed a longer reply begins with the trades of a shorter one.
std::string GenerateTradesReply(int trades, uint32_t seed)
{
    Writer w(seed);
    w.Out() = "{\"trades_sold_get_response\":{\"total_results\":" + std::to_string(trades) +
              ",\"has_next\":false,\"trades\":{\"trade\":[";
    for (int i = 0; i < trades; ++i) {
        if (i) w.Out() += ',';
        // Trade numbers go up in steps of 7919: 200000000000, 200000007919 and so on. The index is
        // widened before multiplying, since 300000 trades would already take the product past a
        // 32-bit int.
        WriteTrade(w, 200000000000 + int64_t(i) * 7919);
    }
    w.Out() += "]}}}";
    return w.Out();
}

} // namespace kx::bench
