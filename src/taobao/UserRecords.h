#pragma once

// Users and the application's notice customers as the platform's replies
// describe them. Each field bears the name of the JSON key it is read from.

#include "taobao/Json.h"
#include "taobao/TopDateTime.h"
#include "taobao/WorkThreadList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kx::taobao {

// A platform user (buyer or seller).
class TUser {
public:
    // Fills the fields; does not clear them first.
    void ParseFromJson(const JsonValue& object);

    int64_t user_id = 0;
    int64_t item_img_num = 0;
    int64_t item_img_size = 0;
    int64_t prop_img_num = 0;
    int64_t prop_img_size = 0;

    QDateTime created = ZeroDateTime();
    QDateTime last_visit = ZeroDateTime();
    QDateTime birthday = ZeroDateTime();

    bool has_more_pic = false;
    bool consumer_protection = false;
    bool liangpin = false;
    bool sign_food_seller_promise = false;
    bool has_shop = false;
    bool is_lightning_consignment = false;
    bool has_sub_stock = false;
    bool is_golden_seller = false;
    bool magazine_subscribe = false;
    bool online_gaming = false;

    QString uid;
    QString nick;
    QString sex;
    QString type;
    QString auto_repost;
    QString promoted_type;
    QString status;
    QString alipay_bind;
    QString avatar;
    QString vip_info;
    QString email;
    QString vertical_market;
};

// A user for whom the application's notice service is open.
class TApp_Customer {
public:
    // Fills the fields, the service types from "type" -> "string";
    // does not clear them first.
    void ParseFromJson(const JsonValue& object);

    QString nick;
    QDateTime created = ZeroDateTime();
    QString status;
    QStringList type; // the service types, in order
};

class TApp_Customers : public TWorkThreadList<TApp_Customer> {};

} // namespace kx::taobao
