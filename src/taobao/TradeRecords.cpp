/*
 * Fills order and trade objects from reply JSON through one static field table per type, and looks
 * trades up by tid. ParseFromJson passes the object to its table's Fill. The trade table ends with
 * a hand-written entry that parses the nested orders into the trade's own list, so one call on a
 * trade covers both levels. The lookups are linear scans that take no lock.
 */
#include "taobao/TradeRecords.h"

#include "taobao/JsonRecord.h"

namespace kx::taobao {

namespace {

// F is bound to one record type at a time; the #undef after each table lets the next one bind it
// again.
#define F(name) KX_JSON_FIELD(TOrder, name)
const TJsonFieldTable<TOrder>& OrderFields()
{
    // Built on the first call and shared by later ones; C++ makes that first initialisation safe
    // between threads.
    static const TJsonFieldTable<TOrder> table{
        F(oid), F(num), F(num_iid), F(item_meal_id), F(refund_id), F(cid),
        F(modified), F(end_time), F(timeout_action_time),
        F(is_oversold), F(is_service_order), F(buyer_rate), F(seller_rate),
        F(status), F(title), F(price), F(total_fee), F(payment), F(discount_fee), F(adjust_fee), F(sku_id),
        F(sku_properties_name), F(outer_sku_id), F(outer_iid), F(order_from), F(item_meal_name), F(pic_path),
        F(seller_nick), F(buyer_nick), F(refund_status), F(snapshot_url), F(snapshot), F(seller_type),
    };
    return table;
}
#undef F

#define F(name) KX_JSON_FIELD(TTrade, name)
const TJsonFieldTable<TTrade>& TradeFields()
{
    // Orders sit two levels deep, as in {"orders":{"order":[...]}}, so the last entry steps
    // through "order" itself.
    static const TJsonFieldTable<TTrade> table{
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
        {"orders", [](TTrade& trade, const JsonValue& orders) { ParseObjectArray(orders.O("order"), trade.orders); }},
    };
    return table;
}
#undef F

} // namespace

void TOrder::ParseFromJson(const JsonValue& object)
{
    OrderFields().Fill(*this, object);
}

void TTrade::ParseFromJson(const JsonValue& object)
{
    TradeFields().Fill(*this, object);
}

bool TTrade::HasRefundedOrder() const
{
    // Stops at the first match: refund ids 0, 7, 0 give true at the second order. A trade without
    // orders gives false.
    for (const TOrder* order : orders)
        if (order->IsRefunded()) return true;
    return false;
}

// The list still owns the result, so the pointer dangles once that trade is deleted or the list
// cleared.
TTrade* FindTrade(const TTrades& trades, int64_t tid)
{
    const int index = IndexOfTrade(trades, tid);
    return index < 0 ? nullptr : trades[index];
}

int IndexOfTrade(const TTrades& trades, int64_t tid)
{
    // With duplicate tids the lowest index wins.
    for (int i = 0; i < trades.Count(); ++i)
        if (trades[i]->tid == tid) return i;
    return -1;
}

} // namespace kx::taobao
