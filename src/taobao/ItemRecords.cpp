/*
 * Fills the item records from parsed JSON through one table per record type, which pairs JSON keys
 * with the fields they set. Each ParseFromJson passes itself and the JSON object to its table's
 * Fill, so what a record reads is decided by its table alone. A full item also reaches the
 * location table, through a nested entry.
 */
#include "taobao/ItemRecords.h"

#include "taobao/JsonRecord.h"

namespace kx::taobao {

namespace {

// The macro binds one record class, so each table defines its own; without the #undef after it,
// the next, different definition of F would clash.
#define F(name) KX_JSON_FIELD(TLocation, name)
const TJsonFieldTable<TLocation>& LocationFields()
{
    // Built on the first call, which C++ makes safe between threads, then shared read-only by
    // later calls.
    static const TJsonFieldTable<TLocation> table{F(city), F(state)};
    return table;
}
#undef F

#define F(name) KX_JSON_FIELD(TOnSaleItem, name)
const TJsonFieldTable<TOnSaleItem>& OnSaleItemFields()
{
    // A field added to the class must be listed here too, or parsing leaves it at its default.
    static const TJsonFieldTable<TOnSaleItem> table{
        F(num_iid), F(cid), F(num), F(valid_thru), F(postage_id),
        F(list_time), F(delist_time), F(modified),
        F(has_discount), F(has_invoice), F(has_warranty), F(has_showcase),
        F(title), F(nick), F(type), F(seller_cids), F(props), F(price), F(approve_status),
    };
    return table;
}
#undef F

#define F(name) KX_JSON_FIELD(TItem, name)
const TJsonFieldTable<TItem>& ItemFields()
{
    // The location entry is written out because its value is itself a record:
    // {"location":{"city":"X"}} hands the inner object to TLocation::ParseFromJson, which sets
    // item.location.city to "X".
    static const TJsonFieldTable<TItem> table{
        F(num_iid), F(cid), F(num), F(valid_thru), F(postage_id), F(cod_postage_id), F(product_id), F(volume),
        F(after_sale_id), F(sub_stock), F(inner_shop_auction_template_id), F(outer_shop_auction_template_id),
        F(is_fenxiao), F(auction_point), F(score),
        F(created), F(list_time), F(delist_time), F(modified),
        F(is_lightning_consignment), F(is_xinpin), F(has_discount), F(has_invoice), F(has_warranty), F(has_showcase),
        F(is_virtual), F(is_taobao), F(is_ex), F(is_timing), F(is_3D), F(one_station), F(violation), F(is_prepay),
        F(ww_status), F(sell_promise),
        F(detail_url), F(title), F(nick), F(type), F(desc), F(props_name), F(promoted_service), F(public_alias),
        F(template_id), F(features), F(global_stock_type), F(seller_cids), F(props), F(input_pids), F(input_str),
        F(pic_url), F(stuff_status), F(price), F(post_fee), F(express_fee), F(ems_fee), F(freight_payer),
        F(increment), F(approve_status), F(outer_id), F(second_kill), F(auto_fill), F(wap_desc), F(wap_detail_url),
        {"location", [](TItem& item, const JsonValue& location) { item.location.ParseFromJson(location); }},
    };
    return table;
}
#undef F

#define F(name) KX_JSON_FIELD(TItem_img, name)
const TJsonFieldTable<TItem_img>& ItemImgFields()
{
    static const TJsonFieldTable<TItem_img> table{F(id), F(url), F(created)};
    return table;
}
#undef F

} // namespace

void TLocation::ParseFromJson(const JsonValue& object)
{
    LocationFields().Fill(*this, object);
}

void TOnSaleItem::ParseFromJson(const JsonValue& object)
{
    OnSaleItemFields().Fill(*this, object);
}

void TItem::ParseFromJson(const JsonValue& object)
{
    ItemFields().Fill(*this, object);
}

void TItem_img::ParseFromJson(const JsonValue& object)
{
    ItemImgFields().Fill(*this, object);
}

} // namespace kx::taobao
