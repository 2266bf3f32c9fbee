#pragma once

#include "taobao/ErrorResponse.h"
#include "taobao/HttpControl.h"
#include "taobao/QueryParameters.h"
#include "taobao/TaoBaoAPIItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kx::taobao {

class TTaoBaoAuth_TopProtocal;

// Call modes of ExecuteAPI.
enum : int {
    kCallModeGet = 0,
    kCallModePostFiles = 1,
};

// Executes platform methods by name: finds the description, has the
// protocol sign the request, sends it through an HTTP control and turns the
// reply into a typed response, an error response or an asynchronous task.
class TTaoBaoAPIClient {
public:
    // The handler takes over the error response.
    using TErrorResponseEvent =
        std::function<void(TTaoBaoAPIClient* client, TTaoBaoAPIItem* api, std::unique_ptr<TErrorResponse> error)>;
    // Called for a reply of an asynchronous method; true when it read the
    // task from the reply and queued it.
    using TAtsTaskSubmitHook =
        std::function<bool(TTaoBaoAPIClient* client, TTaoBaoAPIItem* api, const JsonValue& reply, THttpControl* http)>;

    explicit TTaoBaoAPIClient(TTaoBaoAuth_TopProtocal* protocol);
    virtual ~TTaoBaoAPIClient();
    TTaoBaoAPIClient(const TTaoBaoAPIClient&) = delete;
    TTaoBaoAPIClient& operator=(const TTaoBaoAPIClient&) = delete;

    // `names` and `values` have equal length. On success `response` holds a
    // new typed response (none for asynchronous methods). Every failure is
    // logged and returns false; only a POST's transport error is thrown.
    bool ExecuteAPI(THttpControl* http, const QString& methodName, const QStringList& names,
                    const std::vector<TParamValue>& values, std::unique_ptr<TTaoBaoAPIResponse>& response,
                    int callMode = kCallModeGet, const TParamFileItems* files = nullptr);

    // Renews the session with its refresh token. On a refused refresh the
    // platform's code, its Chinese text and its description are handed back.
    // Saving the session file is the caller's task.
    bool RefreshSessionKey(THttpControl* http, QString& errorCode, QString& errorText, QString& errorDescription);

    TTaoBaoAuth_TopProtocal* Protocol() const { return FProtocol; }

    TErrorResponseEvent OnErrorResponse;
    TAtsTaskSubmitHook OnAtsTaskSubmit;

protected:
    // The transport step: sign, build the address, send under the control's lock.
    bool CustomExecuteAPI(THttpControl* http, TTaoBaoAPIItem* api, const QStringList& names,
                          const std::vector<TParamValue>& values, QString& reply, int callMode,
                          const TParamFileItems* files);

private:
    TTaoBaoAuth_TopProtocal* FProtocol;
};

} // namespace kx::taobao
