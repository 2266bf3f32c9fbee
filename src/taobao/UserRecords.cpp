/*
 * Fills users and notice customers from reply JSON, each through a static table that pairs keys
 * with fields. Plain fields go through the F macro, while a customer's service types need
 * ReadServiceTypes because they arrive as a nested array.
 */
#include "taobao/UserRecords.h"

#include "taobao/JsonRecord.h"

namespace kx::taobao {

namespace {

#define F(name) KX_JSON_FIELD(TUser, name)
const TJsonFieldTable<TUser>& UserFields()
{
    static const TJsonFieldTable<TUser> table{
        F(user_id), F(item_img_num), F(item_img_size), F(prop_img_num), F(prop_img_size),
        F(created), F(last_visit), F(birthday),
        F(has_more_pic), F(consumer_protection), F(liangpin), F(sign_food_seller_promise), F(has_shop),
        F(is_lightning_consignment), F(has_sub_stock), F(is_golden_seller), F(magazine_subscribe), F(online_gaming),
        F(uid), F(nick), F(sex), F(type), F(auto_repost), F(promoted_type), F(status), F(alipay_bind), F(avatar),
        F(vip_info), F(email), F(vertical_market),
    };
    return table;
}
#undef F

void ReadServiceTypes(TApp_Customer& customer, const JsonValue& types)
{
    // For {"type":{"string":["a","b"]}} this appends a, then b. Nothing is cleared first, so
    // parsing twice into one customer would list the types twice.
    types.O("string").ForEachElement([&customer](const JsonValue& type) { customer.type.append(type.AsText()); });
}

#define F(name) KX_JSON_FIELD(TApp_Customer, name)
const TJsonFieldTable<TApp_Customer>& AppCustomerFields()
{
    static const TJsonFieldTable<TApp_Customer> table{F(nick), F(created), F(status), {"type", ReadServiceTypes}};
    return table;
}
#undef F

} // namespace

void TUser::ParseFromJson(const JsonValue& object)
{
    UserFields().Fill(*this, object);
}

void TApp_Customer::ParseFromJson(const JsonValue& object)
{
    AppCustomerFields().Fill(*this, object);
}

} // namespace kx::taobao
