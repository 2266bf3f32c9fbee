/*
 * Turns an API description and the caller's parameters into a signed query string and chooses the
 * address it goes to. The system parameters the description asks for are gathered with the
 * caller's, sorted and signed, and the signature is appended last, outside the text it covers.
 */
#include "taobao/TopProtocol.h"

#include "taobao/TaoBaoAPIItem.h"
#include "taobao/TopDateTime.h"

namespace kx::taobao {

QString Md5UpperHex(const QString& text)
{
    // The 16 digest bytes become 32 uppercase hex digits.
    return QString::fromLatin1(Md5Digest(text.toUtf8()).toHex().toUpper());
}

bool TTaoBaoAuth_TopProtocal::BuildQuery(const TTaoBaoAPIItem& api, int formatIndex, const QStringList& names,
                                         const std::vector<TParamValue>& values, QString& query)
{
    // A caller's mistake here must not read past either array or the
    // format table; the API client logs the refusal.
    if (size_t(names.size()) != values.size()) return false;
    if (formatIndex < 0 || formatIndex >= kFormats.size()) return false;

    TQueryParameters params;
    if (api.AddSession) params.Add(kSession, Session().SessionKey());
    if (api.AddVersion) params.Add(kVersion, kProtocolVersion);
    if (api.AddMethod) params.Add(kMethod, api.MethodName);
    if (api.AddAppKey) params.Add(kAppKey, FAppKey);
    if (api.AddTimestamp) params.Add(kTimestamp, FormatTopDateTime(Now()));
    if (api.AddSignMethod) params.Add(kSignMethod, kSignMethodMd5);
    if (api.AddFormat) params.Add(kFormat, kFormats[formatIndex]);
    for (qsizetype i = 0; i < names.size(); ++i) params.Add(names[i], values[size_t(i)]);
    // Sorting must precede both ToSignString and ToQueryString, as the signature depends on the
    // order of the parameters.
    params.Sort();

    QString signText;
    switch (api.Kind) {
    case kApiKindNormal:
    case kApiKindAsyncTask:
    case kApiKindStream:
        signText = FAppSecret + params.ToSignString() + FAppSecret;
        break;
    case kApiKindRefresh:
        // A refresh puts the secret at the end alone: with secret S and sign string T it hashes
        // TS, where the other kinds hash STS.
        signText = params.ToSignString() + FAppSecret;
        break;
    default:
        break;
    }

    query = params.ToQueryString() + u'&' + kSign + u'=' + URLEncode(Md5UpperHex(signText).toUtf8());
    return true;
}

QString TTaoBaoAuth_TopProtocal::RequestAddress(const TTaoBaoAPIItem& api, const QString& query) const
{
    switch (api.Kind) {
    case kApiKindNormal:
    case kApiKindAsyncTask:
        return FAPIUrl + u'?' + query;
    case kApiKindStream:
        return FStreamUrl + u'?' + query;
    case kApiKindRefresh:
        return FSessionUrl + QStringLiteral("/refresh") + u'?' + query;
    default:
        // An unknown kind yields an empty address.
        return {};
    }
}

} // namespace kx::taobao
