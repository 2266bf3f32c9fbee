#include "taobao/CategoryRecords.h"

#include "net/Log.h"
#include "taobao/JsonRecord.h"
#include "taobao/XmlFile.h"

#include <QFileInfo>

#include <exception>
#include <utility>
#include <vector>

namespace kx::taobao {

namespace {

#define F(name) KX_JSON_FIELD(TItem_cat, name)
const TJsonFieldTable<TItem_cat>& ItemCatFields()
{
    static const TJsonFieldTable<TItem_cat> table{F(cid), F(parent_cid), F(sort_order), F(name), F(status), F(is_parent)};
    return table;
}
#undef F

// A number attribute; missing or not a number reads as 0, as a missing key does.
int64_t Int64Attribute(const pugi::xml_node& node, const char* name)
{
    bool ok = false;
    const qlonglong value = QByteArray(node.attribute(name).value()).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// Files of the Windows edition may hold "True" or "-1" as well as "true"/"1".
bool BoolAttribute(const pugi::xml_node& node, const char* name)
{
    const QByteArray value = QByteArray(node.attribute(name).value()).trimmed().toLower();
    return value == "true" || value == "1" || value == "-1";
}

void ReadCategory(const pugi::xml_node& node, TItem_cat& category)
{
    category.cid = Int64Attribute(node, "cid");
    category.parent_cid = Int64Attribute(node, "parent_cid");
    category.name = QString::fromUtf8(node.attribute("name").value());
    category.is_parent = BoolAttribute(node, "is_parent");
    category.status = QString::fromUtf8(node.attribute("status").value());
    category.sort_order = Int64Attribute(node, "sort_order");
}

// Reads the tree below `root` into `into` without recursion, so a deeply
// nested file cannot exhaust the stack. Each list is filled in document order.
void ReadTree(const pugi::xml_node& root, TItem_cats& into)
{
    std::vector<std::pair<pugi::xml_node, TItem_cats*>> pending{{root, &into}};
    while (!pending.empty()) {
        const auto [parent, list] = pending.back();
        pending.pop_back();
        for (const pugi::xml_node& child : parent.children()) {
            if (child.type() != pugi::node_element) continue;
            TItem_cat* category = list->Emplace();
            ReadCategory(child, *category);
            pending.emplace_back(child, &category->children);
        }
    }
}

} // namespace

void TItem_cat::ParseFromJson(const JsonValue& object)
{
    ItemCatFields().Fill(*this, object);
}

bool TItem_cats::LoadFromXmlFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) return false; // no cache yet: nothing to tell
    try {
        const pugi::xml_document doc = LoadXmlFile(fileName);
        ReadTree(doc.document_element(), *this); // the whole file is parsed before the first append
        return true;
    } catch (const std::exception& e) {
        net::TaoBaoLog(&e, QStringLiteral("TaoBaoAPI"), QStringLiteral("uTaoBaoAPI"), QStringLiteral("---"), fileName,
                       QStringLiteral("TItem_cats.LoadFromXmlFile"));
        return false;
    }
}

TItem_cat* FindCategory(const TItem_cats& categories, int64_t cid)
{
    for (TItem_cat* top : categories) {
        if (top->cid == cid) return top;
        for (TItem_cat* child : top->children) {
            if (child->cid == cid) return child;
            for (TItem_cat* grandchild : child->children)
                if (grandchild->cid == cid) return grandchild;
        }
    }
    return nullptr;
}

} // namespace kx::taobao
