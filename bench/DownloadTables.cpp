/*
 * Writes made-up platform trades into the four download tables. Listed items come first because
 * every order copies an item's number, title and price; trades and their orders follow in date
 * order; buyers come last because each row carries the number of that buyer's latest trade. Items
 * and trades draw from one shared random sequence, so adding, dropping or reordering a draw
 * changes all data after it. Buyer rows have their own keyed sequence.
 */
#include "bench/DownloadTables.h"

namespace kx::bench::detail {
namespace {

// The platform's trade title is the shop's name.
const QString ShopName = QStringLiteral("凯迅旗舰店");
const QString OnSale = QStringLiteral("onsale");
const QString RefundDone = QStringLiteral("退款成功");
const QString HasRefund = QStringLiteral("有退款订单");

// `paid` decides whether an order may carry a refund text and how long after creation the trade
// was last edited.
struct TradeStatus {
    const char* text; // the console's text of the platform's status
    int percent;      // share of the trades
    bool paid;
    bool refunded;    // closed after payment: every order refunded
};

// The percentages add up to 100, which tradeStatus relies on; if they fell short, the last entry
// would take the rest.
const TradeStatus TradeStatuses[] = {
    {"等待买家付款", 8, false, false},
    {"等待卖家发货", 12, true, false},
    {"等待买家确认收货", 15, true, false},
    {"买家已签收", 3, true, false},
    {"交易成功", 50, true, false},
    {"付款以后用户退款成功，交易自动关闭", 5, true, true},
    {"付款以前，卖家或买家主动关闭交易", 7, false, false},
};

const char* const RefundTexts[] = {"买家已经申请退款，等待卖家同意", "卖家已经同意退款，等待买家退货",
                                   "买家已经退货，等待卖家确认收货", "卖家拒绝退款", "退款关闭", "退款成功"};
const char* const TitleTails[] = {"正品包邮", "新款热卖", "限时特价", "厂家直销", "官方旗舰"};
// Zero is listed three times to make free postage the most frequent pick.
const int PostFeesYuan[] = {0, 0, 0, 8, 10, 12};
constexpr int MostOrdersPerTrade = 3;

// Platform numbers, unique by construction: each number owns its own range
// (trades, items) or is mapped one to one (Alipay accounts).
qint64 tradeId(int index, Random& random) { return 2600000000000LL + qint64(index) * 1000 + random.below(1000); }
// Item 0 gets a number from 520000001000 to 520000001999, item 1 one from the next thousand.
qint64 itemId(size_t index, Random& random) { return 520000000000LL + qint64(index + 1) * 1000 + random.below(1000); }
QString alipayId(qint64 buyer)
{
    // 982451653 is prime to 10^12, so multiplying by it permutes 12-digit numbers.
    const quint64 scrambled = (static_cast<quint64>(buyer) + 1) * 982451653ULL % 1000000000000ULL;
    // Padding to 12 digits keeps every account 16 digits long: buyer 0 gives 982451653 and so
    // 2088000982451653.
    return QStringLiteral("2088%1").arg(scrambled, 12, 10, QLatin1Char('0'));
}

// Takes a number from 0 to 99 and subtracts each share until it falls inside one. For example, 37
// becomes 29, 17 and then 2, which is below 3 and selects the fourth status.
const TradeStatus& tradeStatus(Random& random)
{
    int r = static_cast<int>(random.below(100));
    for (const TradeStatus& s : TradeStatuses) {
        if (r < s.percent)
            return s;
        r -= s.percent;
    }
    return TradeStatuses[std::size(TradeStatuses) - 1];
}

// A buyer's row, the same whenever it is made for the same seed and number.
db::Params buyerRow(quint32 seed, qint64 buyer, qint64 lastTrade)
{
    // The key depends on seed and buyer number alone, so the row does not change with the number
    // of trades or the state of the shared sequence. The order of the draws below still matters.
    KeyedRandom r(streamKey(seed, static_cast<quint64>(buyer)));
    const QString receiver = drawName(r).text();
    const QString nick = r.percentChance(60) ? QStringLiteral("tb") + r.digits(8) : drawName(r).text() + r.digits(3);
    const Region& region = r.pick(Regions);
    QString address = r.pickText(Streets);
    address += QString::number(r.between(1, 300)) + QStringLiteral("号 ");
    address += QString::number(r.between(1, 20)) + QStringLiteral("幢");
    address += QString::number(r.between(101, 1808)) + QStringLiteral("室");
    return {alipayId(buyer), receiver, nick, mobile(r), QString::fromUtf8(region.province),
            QString::fromUtf8(region.city), QString::fromUtf8(region.county), QString::fromUtf8(region.postCode),
            address, QString::number(lastTrade)};
}

} // namespace

DownloadCounts writeDownloadTables(db::Connection& connection, Random& random, quint32 seed, int trades, int days,
                                   const std::vector<ListedProduct>& products, ProgressMeter& progress)
{
    DownloadCounts n;

    BatchInsert items(connection, "TaoBaoSellProduct",
                      {"tao_proID", "tao_proTitle", "tao_proCunNumber", "tao_proRetailPrice", "tao_proType",
                       "tao_proOnsellDate", "tao_proStatus"});
    // Kept so that the orders repeat exactly the number and title written for the item.
    std::vector<QString> itemIds, itemTitles;
    itemIds.reserve(products.size());
    itemTitles.reserve(products.size());
    for (size_t i = 0; i < products.size(); ++i) {
        const ListedProduct& p = products[i];
        itemIds.push_back(QString::number(itemId(i, random)));
        itemTitles.push_back(p.title + QLatin1Char(' ') + random.pickText(TitleTails));
        // A negative offset puts the listing 1 to 180 days before the base date, ahead of the
        // first trade.
        const qint64 listed = -random.between(SecondsPerDay, 180 * SecondsPerDay);
        items.add({itemIds.back(), itemTitles.back(), QString::number(random.between(0, 500)), moneyText(p.priceCents),
                   p.category, dateText(listed), OnSale});
        progress.advance();
    }
    n.items = items.finish();

    BatchInsert tradeRows(connection, "TaoBaoSell",
                          {"tao_salID", "tao_salDate", "tao_salEditDate", "tao_salTitle", "tao_salStatus", "A6", "A7",
                           "tao_salYingShou", "tao_salLogisticsCost", "tao_salYiShou", "tao_salTuiKuan", "tao_sal_cusID"});
    BatchInsert orderRows(connection, "TaoBaoSellDetails",
                          {"tao_sodID", "tao_sod_proID", "tao_sodProductTitle", "tao_sodSalesPrice",
                           "tao_sodSalesNumber", "tao_sodMoney", "tao_sodStatus", "tao_sod_salID"});
    // Regular buyers come back: about two trades for every three buyers.
    const qint64 buyers = std::max<qint64>(1, qint64(trades) * 2 / 3);
    // Indexed by buyer number; 0 means no trade yet, which no real trade number can be. With 900
    // trades the buyers are numbered 0 to 599, and those never drawn get no row.
    std::vector<qint64> lastTrade(static_cast<size_t>(buyers), 0);
    std::vector<qint64> firstSeen; // buyers in the order of their first trade
    const qint64 span = qint64(days) * SecondsPerDay;
    for (int t = 0; t < trades; ++t) {
        // The period is cut into equal slices, one per trade, so dates rise along with trade
        // numbers. 365 days and 1000 trades give slices of 31536 seconds. With more trades than
        // seconds a slice can be empty, hence the minimum of 1 for the draw.
        const qint64 sliceStart = span * t / trades;
        const qint64 created = sliceStart + random.below(static_cast<quint64>(std::max<qint64>(span * (t + 1) / trades - sliceStart, 1)));
        const qint64 tid = tradeId(t, random);
        const TradeStatus& status = tradeStatus(random);
        const qint64 buyer = random.below(static_cast<quint64>(buyers));

        const int orders = static_cast<int>(random.between(1, MostOrdersPerTrade));
        qint64 totalCents = 0, pieces = 0;
        QString firstItem;
        bool refund = false;
        for (int k = 0; k < orders; ++k) {
            // Needs at least one product whenever there are trades.
            const size_t item = random.below(products.size());
            const qint64 number = random.percentChance(80) ? 1 : random.between(2, 3);
            const qint64 price = products[item].priceCents;
            QString refundText;
            // A refunded trade has every order refunded; other paid trades get a refund text on
            // about 4 percent of their orders, and unpaid ones never do.
            if (status.refunded)
                refundText = RefundDone;
            else if (status.paid && random.percentChance(4))
                refundText = random.pickText(RefundTexts);
            // Any refund text marks the whole trade, including a refused or closed refund.
            refund = refund || !refundText.isEmpty();
            totalCents += price * number;
            pieces += number;
            if (k == 0)
                firstItem = itemIds[item];
            // A trade of one order shares its number with the order.
            const qint64 oid = orders == 1 ? tid : tid * 10 + k + 1;
            // Trade 2600000000123 with two orders gives them 26000000001231 and 26000000001232.
            // The extra digit keeps these apart from all trade numbers.
            orderRows.add({QString::number(oid), itemIds[item], itemTitles[item], moneyText(price),
                           QString::number(number), moneyText(price * number), refundText, QString::number(tid)});
        }
        const qint64 postCents = random.pick(PostFeesYuan) * 100;
        // Always later than the creation: 10 minutes to 10 days for paid trades, 1 minute to 3
        // days for the others.
        const qint64 edited = created + (status.paid ? random.between(600, 10 * SecondsPerDay) : random.between(60, 3 * SecondsPerDay));
        // Two pieces at 20.00 with 8.00 postage give 40.00, 8.00 and 48.00 in the three money
        // columns. A6 takes the piece count and A7 the item number of the first order.
        tradeRows.add({QString::number(tid), dateText(created), dateText(edited), ShopName,
                       QString::fromUtf8(status.text), QString::number(pieces), firstItem, moneyText(totalCents),
                       moneyText(postCents), moneyText(totalCents + postCents), refund ? HasRefund : QString(),
                       alipayId(buyer)});
        // Has to be tested before the next assignment, or no buyer would ever count as new.
        if (lastTrade[static_cast<size_t>(buyer)] == 0)
            firstSeen.push_back(buyer);
        lastTrade[static_cast<size_t>(buyer)] = tid;
        progress.advance();
    }
    n.trades = tradeRows.finish();
    n.tradeOrders = orderRows.finish();

    BatchInsert buyerRows(connection, "TaoBaoSellCustomer",
                          {"tao_cusID", "tao_cusName", "tao_cusAnotherName", "tao_cusMobileTelephone", "tao_cusProvince",
                           "tao_cusCity", "tao_cusCounty", "tao_cusPostCode", "tao_cusRemarks", "tao_cusSodID"});
    // Written after all trades, when lastTrade holds the final value for each buyer.
    for (qint64 buyer : firstSeen)
        buyerRows.add(buyerRow(seed, buyer, lastTrade[static_cast<size_t>(buyer)]));
    n.buyers = buyerRows.finish();
    return n;
}

} // namespace kx::bench::detail
