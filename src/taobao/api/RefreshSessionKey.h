#pragma once

#include "taobao/TaoBaoAPIItem.h"
#include "taobao/TaoBaoAuth.h"

#include <QString>

namespace kx::taobao {

// "taobao.refresh.sessionkey": sent to the container's refresh address,
// signed without any system parameter.
class TTaoBaoAPIItem_RefreshSessionKey : public TTaoBaoAPINormalItem {
public:
    // The name it is registered under and the API client calls it by.
    static inline const QString kMethodName = QStringLiteral("taobao.refresh.sessionkey");

    bool ParseResponse(const JsonValue& value, const QString& replyText,
                       std::unique_ptr<TTaoBaoAPIResponse>& response) override;

protected:
    void Describe() override;
};

class TTaoBaoAPIResponse_RefreshSessionKey : public TTaoBaoAPIResponse {
public:
    using TTaoBaoAPIResponse::TTaoBaoAPIResponse;

    // Empty when the refresh succeeded.
    QString Error;             // "error"
    QString ErrorDescription;  // "error_description"
    QString ErrorText;         // the Chinese text of the code
    TTaoBaoRefreshResult Result;

    bool HasError() const { return !Error.isEmpty(); }
};

// The Chinese text of a refresh error code; empty for codes without one.
QString RefreshErrorText(const QString& code);

} // namespace kx::taobao
