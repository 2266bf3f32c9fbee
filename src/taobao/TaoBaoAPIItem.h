#pragma once

#include "taobao/Json.h"
#include "taobao/WorkThreadList.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kx::taobao {

class TTaoBaoAPIItem;

// A business error the platform documents for a method.
struct TTaoBaoAPIErrorItem {
    QString Code;        // e.g. "isv.trade-not-exist"
    QString Description;
    QString Solution;
};

class TTaoBaoAPIErrors : public TWorkThreadList<TTaoBaoAPIErrorItem> {
public:
    TTaoBaoAPIErrorItem* Add(const QString& code, const QString& description, const QString& solution)
    {
        return Emplace(TTaoBaoAPIErrorItem{code, description, solution});
    }
    using TWorkThreadList<TTaoBaoAPIErrorItem>::Add;
};

// Base of the typed response of one method.
class TTaoBaoAPIResponse {
public:
    explicit TTaoBaoAPIResponse(TTaoBaoAPIItem* api) : FAPI(api) {}
    virtual ~TTaoBaoAPIResponse() = default;
    TTaoBaoAPIResponse(const TTaoBaoAPIResponse&) = delete;
    TTaoBaoAPIResponse& operator=(const TTaoBaoAPIResponse&) = delete;

    TTaoBaoAPIItem* API() const { return FAPI; }

private:
    TTaoBaoAPIItem* FAPI;
};

// Kinds of method.
enum : uint8_t {
    kApiKindNormal = 0,
    kApiKindAsyncTask = 1,
    kApiKindStream = 2,
    kApiKindRefresh = 3,
};

// Describes one platform method: its name, which system parameters it
// sends, where it is sent, its documented errors and how its reply becomes
// a typed response.
//
// Construction happens in two steps so the virtual set-up runs in the
// derived classes (as a constructor cannot dispatch to them): create the
// object, then Initialize() runs SetDefaults, DeclareErrors and Describe in
// that order. CreateAPIItem<T>() does both.
class TTaoBaoAPIItem {
public:
    TTaoBaoAPIItem() = default;
    virtual ~TTaoBaoAPIItem() = default;
    TTaoBaoAPIItem(const TTaoBaoAPIItem&) = delete;
    TTaoBaoAPIItem& operator=(const TTaoBaoAPIItem&) = delete;

    void Initialize()
    {
        SetDefaults();
        DeclareErrors();
        Describe();
    }

    // FormatIndex 0, Title and MethodName empty.
    virtual void SetDefaults()
    {
        FormatIndex = 0;
        Title.clear();
        MethodName.clear();
    }
    // Fills Errors; the base declares none.
    virtual void DeclareErrors() {}
    // Turns the reply into a typed response; the base has none and fails.
    virtual bool ParseResponse(const JsonValue& value, const QString& replyText,
                               std::unique_ptr<TTaoBaoAPIResponse>& response)
    {
        (void)value;
        (void)replyText;
        response.reset();
        return false;
    }

    QString Title;
    QString MethodName;
    uint8_t Kind = kApiKindNormal;
    uint8_t FormatIndex = 0;
    bool AddSession = false;
    TTaoBaoAPIErrors Errors;
    bool AddAppKey = false;
    bool AddVersion = false;
    bool AddMethod = false;
    bool AddTimestamp = false;
    bool AddFormat = false;
    bool AddSignMethod = false;

protected:
    // The concrete class sets Title, MethodName and its own flags here.
    virtual void Describe() {}
};

// Every registered description derives from this one: it sends the session
// and all six system parameters unless the concrete class says otherwise.
class TTaoBaoAPINormalItem : public TTaoBaoAPIItem {
public:
    void SetDefaults() override
    {
        TTaoBaoAPIItem::SetDefaults();
        AddSession = true;
        AddAppKey = true;
        AddVersion = true;
        AddMethod = true;
        AddTimestamp = true;
        AddFormat = true;
        AddSignMethod = true;
    }
};

template <class T>
std::unique_ptr<T> CreateAPIItem()
{
    auto item = std::make_unique<T>();
    item->Initialize();
    return item;
}

} // namespace kx::taobao
