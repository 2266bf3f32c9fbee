#pragma once

#include "taobao/QueryParameters.h"
#include "taobao/TaoBaoAuth.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kx::taobao {

class TTaoBaoAPIItem;

// Signs requests by the platform's protocol 2.0 with MD5 signatures.
class TTaoBaoAuth_TopProtocal : public TTaoBaoAuth {
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString kMethod = QStringLiteral("method");
    static inline const QString kTimestamp = QStringLiteral("timestamp");
    static inline const QString kFormat = QStringLiteral("format");
    static inline const QString kAppKey = QStringLiteral("app_key");
    static inline const QString kVersion = QStringLiteral("v");
    static inline const QString kSign = QStringLiteral("sign");
    static inline const QString kSignMethod = QStringLiteral("sign_method");
    static inline const QString kSession = QStringLiteral("session");
    static inline const QString kProtocolVersion = QStringLiteral("2.0");
    static inline const QString kSignMethodMd5 = QStringLiteral("md5");
    static inline const QStringList kFormats = {QStringLiteral("json"), QStringLiteral("xml")};

    TTaoBaoAuth_TopProtocal() = default;

    // The signed query text of one call: the system parameters `api` asks
    // for, then names[i]=values[i], sorted, and "sign" last. False (query
    // untouched) when the two arrays differ in length or `formatIndex` is
    // not in the format table.
    virtual bool BuildQuery(const TTaoBaoAPIItem& api, int formatIndex, const QStringList& names,
                            const std::vector<TParamValue>& values, QString& query);

    // Where the call goes, by the method's kind: the gateway (ordinary and
    // task methods), the stream server, or the session refresh endpoint.
    // Empty for an unknown kind.
    QString RequestAddress(const TTaoBaoAPIItem& api, const QString& query) const;

    // The clock for "timestamp"; tests set a fixed one.
    void SetClock(Clock clock) { FClock = std::move(clock); }

private:
    QDateTime Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

    Clock FClock;
};

// MD5 of the UTF-8 bytes of `text` as 32 upper-case hex digits.
QString Md5UpperHex(const QString& text);

} // namespace kx::taobao
