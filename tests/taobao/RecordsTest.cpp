/*
 * Checks that the record types read each key listed here into the member of the same name. Every
 * type has a table pairing JSON keys with pointers to members; FixtureJson turns a table into
 * JSON, and ExpectEveryKeyRead parses that and compares each member with the value derived from
 * its index or key. Both sides use the same IntValue, TextValue and DateValue, so the tables are
 * the single place to extend when a key is added. A last test parses an empty object to pin down
 * the defaults of TTrade.
 */
#include "taobao/ItemRecords.h"
#include "taobao/JsonRecord.h"
#include "taobao/TopDateTime.h"
#include "taobao/TradeRecords.h"
#include "taobao/UserRecords.h"

#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

using namespace kx::taobao;

namespace {

// ------------------------------------------------------------ every key is read
//
// One fixture per record type with a distinct value for every listed key,
// checked field by field; each boolean is also set alone, so two booleans
// swapped in the record's table show up.

template <class R>
struct Field {
    // The key views a string literal made by the macro below, so it stays valid for the whole run.
    // The variant alternative held in member also says which kind of value the key carries.
    std::string_view key;
    std::variant<int64_t R::*, bool R::*, QString R::*, QDateTime R::*> member;
};
template <class R>
using Fields = std::vector<Field<R>>;

// The JSON key and the member come from one token, so they cannot differ. Record is looked up
// where the macro is expanded, which is why each table function first declares that alias.
#define F(name) {#name, &Record::name}

// The position in the table determines the integer and date values, but the generator and the
// check use the same index, so entries can be inserted or moved freely. The orders list is not in
// the table, because Field has no alternative for it.
Fields<TTrade> TradeFields()
{
    using Record = TTrade;
    return {
        F(tid), F(num), F(num_iid), F(point_fee), F(alipay_id), F(buyer_flag), F(seller_flag), F(buyer_obtain_point_fee),
        F(created), F(modified), F(pay_time), F(end_time), F(consign_time), F(timeout_action_time),
        F(has_post_fee), F(is_lgtype), F(is_brand_sale), F(is_force_wlb), F(has_yfx), F(has_buyer_message), F(can_rate),
        F(buyer_rate), F(seller_rate), F(is_3D),
        F(title), F(status), F(_type), F(price), F(total_fee), F(payment), F(post_fee), F(discount_fee), F(adjust_fee),
        F(seller_cod_fee), F(buyer_cod_fee), F(cod_fee), F(cod_status), F(credit_card_fee), F(commission_fee),
        F(express_agency_fee), F(available_confirm_fee), F(received_payment), F(step_trade_status), F(step_paid_fee),
        F(yfx_fee), F(yfx_id), F(lg_aging), F(buyer_nick), F(buyer_memo), F(buyer_message), F(buyer_alipay_no),
        F(buyer_area), F(buyer_email), F(receiver_name), F(receiver_state), F(receiver_city), F(receiver_district),
        F(receiver_address), F(receiver_zip), F(receiver_mobile), F(receiver_phone), F(seller_nick), F(seller_memo),
        F(seller_alipay_no), F(seller_mobile), F(seller_phone), F(seller_name), F(seller_email), F(alipay_no),
        F(alipay_url), F(alipay_warn_msg), F(invoice_name), F(area_id), F(nut_feature), F(mark_desc), F(eticket_ext),
        F(shipping_type), F(trade_from), F(trade_memo), F(pic_path), F(snapshot_url), F(snapshot), F(promotion),
    };
}

Fields<TOrder> OrderFields()
{
    using Record = TOrder;
    return {
        F(oid), F(num), F(num_iid), F(item_meal_id), F(refund_id), F(cid),
        F(modified), F(end_time), F(timeout_action_time),
        F(is_oversold), F(is_service_order), F(buyer_rate), F(seller_rate),
        F(status), F(title), F(price), F(total_fee), F(payment), F(discount_fee), F(adjust_fee), F(sku_id),
        F(sku_properties_name), F(outer_sku_id), F(outer_iid), F(order_from), F(item_meal_name), F(pic_path),
        F(seller_nick), F(buyer_nick), F(refund_status), F(snapshot_url), F(snapshot), F(seller_type),
    };
}

// The nested location is left out, since Field holds only integers, booleans, text and date-times.
Fields<TItem> ItemFields()
{
    using Record = TItem;
    return {
        F(num_iid), F(cid), F(num), F(valid_thru), F(postage_id), F(cod_postage_id), F(product_id), F(volume),
        F(after_sale_id), F(sub_stock), F(inner_shop_auction_template_id), F(outer_shop_auction_template_id),
        F(is_fenxiao), F(auction_point), F(score),
        F(created), F(list_time), F(delist_time), F(modified),
        F(is_lightning_consignment), F(is_xinpin), F(has_discount), F(has_invoice), F(has_warranty), F(has_showcase),
        F(is_virtual), F(is_taobao), F(is_ex), F(is_timing), F(is_3D), F(one_station), F(violation), F(is_prepay),
        F(ww_status), F(sell_promise),
        F(detail_url), F(title), F(nick), F(type), F(desc), F(props_name), F(promoted_service), F(public_alias),
        F(template_id), F(features), F(global_stock_type), F(seller_cids), F(props), F(input_pids), F(input_str),
        F(pic_url), F(stuff_status), F(price), F(post_fee), F(express_fee), F(ems_fee), F(freight_payer), F(increment),
        F(approve_status), F(outer_id), F(second_kill), F(auto_fill), F(wap_desc), F(wap_detail_url),
    };
}

// These keys all occur in ItemFields too, but this is a type with members of its own, so it is
// tested separately.
Fields<TOnSaleItem> OnSaleItemFields()
{
    using Record = TOnSaleItem;
    return {
        F(num_iid), F(cid), F(num), F(valid_thru), F(postage_id),
        F(list_time), F(delist_time), F(modified),
        F(has_discount), F(has_invoice), F(has_warranty), F(has_showcase),
        F(title), F(nick), F(type), F(seller_cids), F(props), F(price), F(approve_status),
    };
}

Fields<TUser> UserFields()
{
    using Record = TUser;
    return {
        F(user_id), F(item_img_num), F(item_img_size), F(prop_img_num), F(prop_img_size),
        F(created), F(last_visit), F(birthday),
        F(has_more_pic), F(consumer_protection), F(liangpin), F(sign_food_seller_promise), F(has_shop),
        F(is_lightning_consignment), F(has_sub_stock), F(is_golden_seller), F(magazine_subscribe), F(online_gaming),
        F(uid), F(nick), F(sex), F(type), F(auto_repost), F(promoted_type), F(status), F(alipay_bind), F(avatar),
        F(vip_info), F(email), F(vertical_market),
    };
}
#undef F

// Index 3 gives 9000000003. A value cut to 32 bits would show at once: 9000000000 would become
// 410065408.
int64_t IntValue(size_t i) { return 9000000000LL + int64_t(i); } // beyond 32 bits
// Contains the key, so text that lands in the wrong member names its source, for example
// "值·title". The Chinese prefix also takes the value through UTF-8.
QString TextValue(std::string_view key) { return QStringLiteral("值·") + QString::fromUtf8(key.data(), qsizetype(key.size())); }
// The day stays within 1 to 28 and so is valid in August. Index 9, which is modified in
// TradeFields, gives 2013-08-10 09:09:03, the seconds being 63 modulo 60.
QDateTime DateValue(size_t i) { return QDateTime(QDate(2013, 8, 1 + int(i % 28)), QTime(int(i % 24), int(i % 60), int(i * 7 % 60))); }

// Without onlyBool every key is written and all booleans are true. With it only the booleans are
// written, the named one true and the others explicitly false. Values are inserted without JSON
// escaping, which works because the keys are C++ identifiers and the prefix has no quote or
// backslash.
template <class R>
std::string FixtureJson(const Fields<R>& fields, std::string_view onlyBool = {})
{
    std::string json = "{";
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field<R>& f = fields[i];
        const bool isBool = std::holds_alternative<bool R::*>(f.member);
        if (!onlyBool.empty() && !isBool) continue;
        std::string value;
        if (isBool) value = onlyBool.empty() || onlyBool == f.key ? "true" : "false";
        else if (std::holds_alternative<int64_t R::*>(f.member)) value = std::to_string(IntValue(i));
        else if (std::holds_alternative<QString R::*>(f.member)) value = '"' + TextValue(f.key).toStdString() + '"';
        else value = '"' + FormatTopDateTime(DateValue(i)).toStdString() + '"';
        // The comma depends on the text so far and not on i, because skipped fields could
        // otherwise leave a comma straight after the brace. TTrade starts as
        // {"tid":9000000000,"num":9000000001.
        json += (json.size() > 1 ? "," : "") + ('"' + std::string(f.key) + "\":" + value);
    }
    return json + "}";
}

template <class R>
void ExpectEveryKeyRead(const Fields<R>& fields)
{
    R record;
    record.ParseFromJson(ParseJson(FixtureJson(fields)));
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field<R>& f = fields[i];
        const std::string key(f.key);
        // get_if returns a pointer to the stored member pointer, so record.**m first dereferences
        // m and then applies the result to the record. It is null for the other alternatives, so
        // one of the four blocks runs for each field.
        if (auto m = std::get_if<int64_t R::*>(&f.member)) {
            EXPECT_EQ(record.**m, IntValue(i)) << key;
        }
        if (auto m = std::get_if<bool R::*>(&f.member)) {
            EXPECT_TRUE(record.**m) << key;
        }
        if (auto m = std::get_if<QString R::*>(&f.member)) {
            EXPECT_EQ(record.**m, TextValue(f.key)) << key;
        }
        if (auto m = std::get_if<QDateTime R::*>(&f.member)) {
            EXPECT_EQ(record.**m, DateValue(i)) << key;
            EXPECT_EQ(FormatTopDateTime(record.**m), FormatTopDateTime(DateValue(i))) << key;
        }
    }
    // With all booleans true, two swapped ones look right, so each is now set alone. If can_rate
    // and buyer_rate were exchanged, the run for can_rate would find buyer_rate true. The record
    // is new each time, so no true value stays from the run before.
    for (const Field<R>& only : fields) {
        if (!std::holds_alternative<bool R::*>(only.member)) continue;
        R alone;
        alone.ParseFromJson(ParseJson(FixtureJson(fields, only.key)));
        for (const Field<R>& f : fields)
            if (auto m = std::get_if<bool R::*>(&f.member)) {
                EXPECT_EQ(alone.**m, f.key == only.key) << std::string(only.key) << " set, " << std::string(f.key) << " read";
            }
    }
}

TEST(Records, EveryListedKeyIsRead)
{
    ExpectEveryKeyRead(TradeFields());
    ExpectEveryKeyRead(OrderFields());
    ExpectEveryKeyRead(ItemFields());
    ExpectEveryKeyRead(OnSaleItemFields());
    ExpectEveryKeyRead(UserFields());
}

TEST(Records, MissingKeysKeepTheDefaults)
{
    TTrade trade;
    trade.ParseFromJson(ParseJson("{}"));
    for (const Field<TTrade>& f : TradeFields()) {
        const std::string key(f.key);
        if (auto m = std::get_if<int64_t TTrade::*>(&f.member)) {
            EXPECT_EQ(trade.**m, 0) << key;
        }
        if (auto m = std::get_if<bool TTrade::*>(&f.member)) {
            EXPECT_FALSE(trade.**m) << key;
        }
        if (auto m = std::get_if<QString TTrade::*>(&f.member)) {
            EXPECT_TRUE((trade.**m).isEmpty()) << key;
        }
        if (auto m = std::get_if<QDateTime TTrade::*>(&f.member)) {
            // A missing date-time is the zero date-time, not a null QDateTime, so isNull would be
            // the wrong test for it.
            EXPECT_EQ(trade.**m, ZeroDateTime()) << key;
        }
    }
    EXPECT_TRUE(trade.orders.IsEmpty());
}

} // namespace
