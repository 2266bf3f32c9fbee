#pragma once

// Item categories: from replies and from the local category cache
// Item_cats.xml, plus what a seller is authorised to sell.

#include "taobao/ItemRecords.h"
#include "taobao/Json.h"
#include "taobao/WorkThreadList.h"

#include <QString>

#include <cstdint>

namespace kx::taobao {

class TItem_cat;

class TItem_cats : public TWorkThreadList<TItem_cat> {
public:
    // Appends the categories of an Item_cats.xml file (GBK, "GB2312"
    // declaration): each child element of the root is a top-level category
    // with the attributes cid, parent_cid, name, is_parent, status and
    // sort_order, holding its child categories as nested elements to any
    // depth, in document order. A missing file leaves the list as it is and
    // logs nothing; a malformed one is logged and adds nothing. Returns
    // whether the file was read.
    bool LoadFromXmlFile(const QString& fileName);
};

// An item category with its child categories.
class TItem_cat {
public:
    // Fills the fields (not the children); does not clear them first.
    void ParseFromJson(const JsonValue& object);

    int64_t cid = 0;
    int64_t parent_cid = 0;
    int64_t sort_order = 0;
    QString name;
    QString status;
    bool is_parent = false;

    TItem_cats children;
};

// What a seller may sell: the authorised categories, the categories for new
// items, and the brands.
class TSellerAuthorize {
public:
    TItem_cats item_cats;
    TItem_cats xinpin_item_cats;
    TBrands brands;
};

// The category with that "cid" among the top-level categories, their
// children and their grandchildren (three levels, no deeper); nullptr when
// absent.
TItem_cat* FindCategory(const TItem_cats& categories, int64_t cid);

} // namespace kx::taobao
