#include "taobao/ErrorResponse.h"

#include "net/Log.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

namespace kx::taobao {

namespace {

// The registry frees what is left when the process ends; it is a function
// static so it exists before the first error response and outlives the rest.
class Registry {
public:
    ~Registry() { FreeAll(); }

    void Add(TErrorResponse* e)
    {
        std::lock_guard lock(FLock);
        FItems.push_back(e);
    }
    void Remove(TErrorResponse* e)
    {
        std::lock_guard lock(FLock);
        FItems.erase(std::remove(FItems.begin(), FItems.end(), e), FItems.end());
    }
    int Count()
    {
        std::lock_guard lock(FLock);
        return int(FItems.size());
    }
    void FreeAll()
    {
        std::vector<TErrorResponse*> items;
        {
            std::lock_guard lock(FLock);
            items.swap(FItems);
        }
        // Each destructor calls Remove, which finds nothing left to erase.
        for (TErrorResponse* e : items) delete e;
    }

private:
    std::mutex FLock;
    std::vector<TErrorResponse*> FItems;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

TErrorResponse::TErrorResponse()
{
    registry().Add(this);
}

TErrorResponse::~TErrorResponse()
{
    registry().Remove(this);
}

void TErrorResponse::ParseFromJson(const JsonValue& errorResponse)
{
    try {
        Code = errorResponse.I("code");
        Msg = errorResponse.S("msg");
        SubCode = errorResponse.S("sub_code");
        SubMsg = errorResponse.S("sub_msg");
    } catch (const std::exception& e) {
        net::TaoBaoLog(&e, QStringLiteral("TaoBaoAPI"), QStringLiteral("uTaoBaoTask"), QStringLiteral("---"),
                       QString(), QStringLiteral("TErrorResponse.ParseFromJson"));
    }
}

int TErrorResponse::RegisteredCount()
{
    return registry().Count();
}

void TErrorResponse::FreeRegistered()
{
    registry().FreeAll();
}

} // namespace kx::taobao
