#pragma once

// Items as the platform's replies describe them: the on-sale list, one item
// in full, its images and location. Each field bears the name of the JSON
// key it is read from; money stays text exactly as sent.

#include "taobao/Json.h"
#include "taobao/TopDateTime.h"
#include "taobao/WorkThreadList.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace kx::taobao {

// Where an item is sent from.
class TLocation {
public:
    void ParseFromJson(const JsonValue& object);

    QString city;
    QString state;
};

// One item of the on-sale list.
class TOnSaleItem {
public:
    // Fills the fields; does not clear them first.
    void ParseFromJson(const JsonValue& object);

    int64_t num_iid = 0;
    int64_t cid = 0;
    int64_t num = 0;
    int64_t valid_thru = 0;
    int64_t postage_id = 0;

    QDateTime list_time = ZeroDateTime();
    QDateTime delist_time = ZeroDateTime();
    QDateTime modified = ZeroDateTime();

    bool has_discount = false;
    bool has_invoice = false;
    bool has_warranty = false;
    bool has_showcase = false;

    QString title;
    QString nick;
    QString type;
    QString seller_cids;
    QString props;
    QString price;
    QString approve_status;
};

class TOnSaleItems : public TWorkThreadList<TOnSaleItem> {};

// One item in full.
class TItem {
public:
    // Fills the fields and the location; does not clear them first.
    void ParseFromJson(const JsonValue& object);

    int64_t num_iid = 0;
    int64_t cid = 0;
    int64_t num = 0;
    int64_t valid_thru = 0;
    int64_t postage_id = 0;
    int64_t cod_postage_id = 0;
    int64_t product_id = 0;
    int64_t volume = 0;
    int64_t after_sale_id = 0;
    int64_t sub_stock = 0;
    int64_t inner_shop_auction_template_id = 0;
    int64_t outer_shop_auction_template_id = 0;
    int64_t is_fenxiao = 0;
    int64_t auction_point = 0;
    int64_t score = 0;

    QDateTime created = ZeroDateTime();
    QDateTime list_time = ZeroDateTime();
    QDateTime delist_time = ZeroDateTime();
    QDateTime modified = ZeroDateTime();

    bool is_lightning_consignment = false;
    bool is_xinpin = false;
    bool has_discount = false;
    bool has_invoice = false;
    bool has_warranty = false;
    bool has_showcase = false;
    bool is_virtual = false;
    bool is_taobao = false;
    bool is_ex = false;
    bool is_timing = false;
    bool is_3D = false;
    bool one_station = false;
    bool violation = false;
    bool is_prepay = false;
    bool ww_status = false;
    bool sell_promise = false;

    QString detail_url;
    QString title;
    QString nick;
    QString type;
    QString desc;
    QString props_name;
    QString promoted_service;
    QString public_alias;
    QString template_id;
    QString features;
    QString global_stock_type;
    QString seller_cids;
    QString props;
    QString input_pids;
    QString input_str;
    QString pic_url;
    QString stuff_status;
    QString price;
    QString post_fee;
    QString express_fee;
    QString ems_fee;
    QString freight_payer;
    QString increment;
    QString approve_status;
    QString outer_id;
    QString second_kill;
    QString auto_fill;
    QString wap_desc;
    QString wap_detail_url;
    TLocation location;
};

// An uploaded item image.
class TItem_img {
public:
    void ParseFromJson(const JsonValue& object);

    int64_t id = 0;
    QString url;
    QDateTime created = ZeroDateTime();
};

// Declared for the replies that carry them; nothing fills them yet.
class TSku {};
class TSkus : public TWorkThreadList<TSku> {};
class TBrand {};
class TBrands : public TWorkThreadList<TBrand> {};

} // namespace kx::taobao
