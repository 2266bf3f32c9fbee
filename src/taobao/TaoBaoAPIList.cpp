/*
 * Keeps one process-wide registry of API method descriptions: registration appends under the
 * list's lock, and lookup walks the entries in order, comparing names exactly, case included.
 */
#include "taobao/TaoBaoAPIList.h"

#include "taobao/api/RefreshSessionKey.h"

#include <mutex>

namespace kx::taobao {

TTaoBaoAPIItem* TTaoBaoAPIList::Find(const QString& methodName) const
{
    for (TTaoBaoAPIItem* item : *this)
        if (item->MethodName == methodName) return item;
    return nullptr;
}

TTaoBaoAPIList& TaoBaoAPIList()
{
    static TTaoBaoAPIList list;
    return list;
}

TTaoBaoAPIItem* RegisterAPI(std::unique_ptr<TTaoBaoAPIItem> item)
{
    TTaoBaoAPIList& list = TaoBaoAPIList();
    std::lock_guard lock(list.Lock());
    return list.Add(std::move(item));
}

TTaoBaoAPIItem* FindAPI(const QString& methodName)
{
    return TaoBaoAPIList().Find(methodName);
}

void RegisterTaoBaoAPIs()
{
    static std::once_flag once;
    // A repeated or concurrent call runs this body no second time, so no description is registered
    // twice from here.
    std::call_once(once, [] {
        // In the platform's catalogue order.
        RegisterAPI<TTaoBaoAPIItem_RefreshSessionKey>();
    });
}

} // namespace kx::taobao
