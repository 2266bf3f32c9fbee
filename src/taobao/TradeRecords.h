#pragma once

// Trades and their orders as the platform's replies describe them. Each field
// bears the name of the JSON key it is read from; money stays text exactly as
// sent. Date-times that are missing or empty are the zero date-time.

#include "taobao/Json.h"
#include "taobao/TopDateTime.h"
#include "taobao/WorkThreadList.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace kx::taobao {

// One sub-order of a trade.
class TOrder {
public:
    // Fills the fields from an "order" object; does not clear them first.
    void ParseFromJson(const JsonValue& object);
    // A refund was opened for this order.
    bool IsRefunded() const { return refund_id != 0; }

    int64_t oid = 0;
    int64_t num = 0;
    int64_t num_iid = 0;
    int64_t item_meal_id = 0;
    int64_t refund_id = 0;
    int64_t cid = 0;

    QDateTime modified = ZeroDateTime();
    QDateTime end_time = ZeroDateTime();
    QDateTime timeout_action_time = ZeroDateTime();

    bool is_oversold = false;
    bool is_service_order = false;
    bool buyer_rate = false;
    bool seller_rate = false;

    QString status;
    QString title;
    QString price;
    QString total_fee;
    QString payment;
    QString discount_fee;
    QString adjust_fee;
    QString sku_id;
    QString sku_properties_name;
    QString outer_sku_id;
    QString outer_iid;
    QString order_from;
    QString item_meal_name;
    QString pic_path;
    QString seller_nick;
    QString buyer_nick;
    QString refund_status;
    QString snapshot_url;
    QString snapshot;
    QString seller_type;
};

class TOrders : public TWorkThreadList<TOrder> {};

// One trade with its orders.
class TTrade {
public:
    // Fills the fields from a "trade" object, the orders from its
    // "orders" -> "order" array; does not clear them first.
    void ParseFromJson(const JsonValue& object);
    // Any of its orders has a refund.
    bool HasRefundedOrder() const;

    int64_t tid = 0;
    int64_t num = 0;
    int64_t num_iid = 0;
    int64_t point_fee = 0;
    int64_t alipay_id = 0;
    int64_t buyer_flag = 0;
    int64_t seller_flag = 0;
    int64_t buyer_obtain_point_fee = 0;

    QDateTime created = ZeroDateTime();
    QDateTime modified = ZeroDateTime();
    QDateTime pay_time = ZeroDateTime();
    QDateTime end_time = ZeroDateTime();
    QDateTime consign_time = ZeroDateTime();
    QDateTime timeout_action_time = ZeroDateTime();

    bool has_post_fee = false;
    bool is_lgtype = false;
    bool is_brand_sale = false;
    bool is_force_wlb = false;
    bool has_yfx = false;
    bool has_buyer_message = false;
    bool can_rate = false;
    bool buyer_rate = false;
    bool seller_rate = false;
    bool is_3D = false;

    QString title;
    QString status;
    QString _type;
    QString price;
    QString total_fee;
    QString payment;
    QString post_fee;
    QString discount_fee;
    QString adjust_fee;
    QString seller_cod_fee;
    QString buyer_cod_fee;
    QString cod_fee;
    QString cod_status;
    QString credit_card_fee;
    QString commission_fee;
    QString express_agency_fee;
    QString available_confirm_fee;
    QString received_payment;
    QString step_trade_status;
    QString step_paid_fee;
    QString yfx_fee;
    QString yfx_id;
    QString lg_aging;
    QString buyer_nick;
    QString buyer_memo;
    QString buyer_message;
    QString buyer_alipay_no;
    QString buyer_area;
    QString buyer_email;
    QString receiver_name;
    QString receiver_state;
    QString receiver_city;
    QString receiver_district;
    QString receiver_address;
    QString receiver_zip;
    QString receiver_mobile;
    QString receiver_phone;
    QString seller_nick;
    QString seller_memo;
    QString seller_alipay_no;
    QString seller_mobile;
    QString seller_phone;
    QString seller_name;
    QString seller_email;
    QString alipay_no;
    QString alipay_url;
    QString alipay_warn_msg;
    QString invoice_name;
    QString area_id;
    QString nut_feature;
    QString mark_desc;
    QString eticket_ext;
    QString shipping_type;
    QString trade_from;
    QString trade_memo;
    QString pic_path;
    QString snapshot_url;
    QString snapshot;
    QString promotion;

    TOrders orders;
};

class TTrades : public TWorkThreadList<TTrade> {};

// The first trade with that "tid", or nullptr.
TTrade* FindTrade(const TTrades& trades, int64_t tid);
// Its index, or -1.
int IndexOfTrade(const TTrades& trades, int64_t tid);

} // namespace kx::taobao
