/*
 * Runs one platform call from method name to typed result. ExecuteAPI looks the method up, lets
 * CustomExecuteAPI have the protocol build the query and send it, then sorts the JSON reply into
 * an error, an asynchronous task or a parsed response. RefreshSessionKey is an ordinary call
 * through the same path whose result is applied to the protocol's session. The HTTP control's lock
 * is held only while sending, so the two event handlers run without it.
 */
#include "taobao/TaoBaoAPIClient.h"

#include "net/Log.h"
#include "taobao/TaoBaoAPIList.h"
#include "taobao/TopProtocol.h"
#include "taobao/api/RefreshSessionKey.h"

#include <exception>
#include <mutex>

namespace kx::taobao {

namespace {

const QString kModule = QStringLiteral("TaoBaoAPI");
const QString kUnit = QStringLiteral("uTaoBaoAPI");
const QString kExecuteMethod = QStringLiteral("TTaoBaoAPIClient.ExecuteAPI");
const QString kTransportMethod = QStringLiteral("TTaoBaoAPIClient.CustomExecuteAPI");

// `e` may be null: most failures here are found by a check and have no exception to report.
void logExecute(const QString& methodName, const QString& text, const std::exception* e = nullptr)
{
    net::TaoBaoLog(e, kModule, kUnit, methodName, text, kExecuteMethod);
}

// The reply text for the log: the session refresh reply carries the new
// session key and refresh token, so it never goes into a file.
QString loggableReply(const QString& methodName, const QString& reply)
{
    return methodName == TTaoBaoAPIItem_RefreshSessionKey::kMethodName ? QStringLiteral("(...)") : reply;
}

} // namespace

// The protocol is not owned and is used without a null check, so it must outlive the client.
TTaoBaoAPIClient::TTaoBaoAPIClient(TTaoBaoAuth_TopProtocal* protocol) : FProtocol(protocol) {}

TTaoBaoAPIClient::~TTaoBaoAPIClient() = default;

bool TTaoBaoAPIClient::CustomExecuteAPI(THttpControl* http, TTaoBaoAPIItem* api, const QStringList& names,
                                        const std::vector<TParamValue>& values, QString& reply, int callMode,
                                        const TParamFileItems* files)
{
    QString query;
    // If the query cannot be built, nothing is sent.
    if (!FProtocol->BuildQuery(*api, api->FormatIndex, names, values, query)) {
        net::TaoBaoLog(nullptr, kModule, kUnit, api->MethodName, QStringLiteral("生成HttpUrl失败"), kTransportMethod);
        return false;
    }
    const QString address = FProtocol->RequestAddress(*api, query);
    // Any other call mode is sent as a GET, and `files` is then ignored.
    if (callMode == kCallModePostFiles) {
        // A POST's transport error is not caught: it reaches the caller.
        static const TParamFileItems kNoFiles;
        // Requests sharing one control wait for each other here. The guard also releases the lock
        // when HttpPost throws.
        std::lock_guard lock(http->Lock());
        http->HttpPost(address, reply, api->MethodName, files ? *files : kNoFiles);
        return true;
    }
    try {
        std::lock_guard lock(http->Lock());
        // Mind the argument order: HttpGet takes the method name before the reply, HttpPost the
        // reply before the method name. The lock is already released when the handler below logs.
        http->HttpGet(address, api->MethodName, reply);
    } catch (const std::exception& e) {
        net::TaoBaoLog(&e, kModule, kUnit, api->MethodName, QStringLiteral("调用Http出错"), kTransportMethod);
        return false;
    }
    return true;
}

bool TTaoBaoAPIClient::ExecuteAPI(THttpControl* http, const QString& methodName, const QStringList& names,
                                  const std::vector<TParamValue>& values,
                                  std::unique_ptr<TTaoBaoAPIResponse>& response, int callMode,
                                  const TParamFileItems* files)
{
    // Cleared first, so that every failure, including an exception from a POST, leaves no response
    // of an earlier call behind.
    response.reset();
    TTaoBaoAPIItem* api = FindAPI(methodName);
    if (!api) {
        logExecute(methodName, QStringLiteral("此API不存在"));
        return false;
    }

    QString reply;
    // A blank reply counts as a failure even though the transport succeeded. When building the
    // query or a GET fails, CustomExecuteAPI has already logged the cause, so the log gets two
    // entries for it.
    if (!CustomExecuteAPI(http, api, names, values, reply, callMode, files) || reply.trimmed().isEmpty()) {
        logExecute(methodName, QStringLiteral("未成功"));
        return false;
    }
    // Only JSON replies are interpreted.
    if (api->FormatIndex != 0) return false;

    const JsonValue root = ParseJson(reply);
    if (!root.IsValid()) {
        logExecute(methodName, QStringLiteral("解析Json失败:") + loggableReply(methodName, reply));
        return false;
    }

    // Checked before the method's kind, so a refused asynchronous call is reported as an error and
    // does not reach the task hook.
    const JsonValue errorMember = root.O("error_response");
    if (errorMember.IsValid()) {
        logExecute(methodName, QStringLiteral("执行API返回错误信息:") + loggableReply(methodName, reply));
        auto error = std::make_unique<TErrorResponse>();
        error->ParseFromJson(errorMember);
        if (OnErrorResponse) {
            try {
                // Ownership passes to the handler. An exception it throws is logged and goes no
                // further, and the call returns false whether or not the handler succeeded.
                OnErrorResponse(this, api, std::move(error));
            } catch (const std::exception& e) {
                logExecute(methodName, QStringLiteral("FOnErrorResponse"), &e);
            }
        } else {
            // Nobody takes it over: it stays listed until the program ends.
            (void)error.release();
        }
        return false;
    }

    if (api->Kind == kApiKindAsyncTask) {
        // With no hook set the task counts as not queued and the call fails. On success `response`
        // stays empty, so callers of asynchronous methods must not dereference it.
        const bool queued = OnAtsTaskSubmit && OnAtsTaskSubmit(this, api, root, http);
        if (!queued) {
            logExecute(methodName, QStringLiteral("解析任务Json出错"));
            return false;
        }
        return true;
    }

    try {
        // Parsed into a local first: if ParseResponse returns false or throws, the caller's
        // `response` remains empty.
        std::unique_ptr<TTaoBaoAPIResponse> parsed;
        if (!api->ParseResponse(root, reply, parsed)) return false;
        response = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        logExecute(methodName, QStringLiteral("解析Json出错"), &e);
        return false;
    }
}

bool TTaoBaoAPIClient::RefreshSessionKey(THttpControl* http, QString& errorCode, QString& errorText,
                                         QString& errorDescription)
{
    TTaoBaoSession& session = FProtocol->Session();
    // Nothing is sent in this case, and the three error texts keep what the caller had in them.
    if (!session.CanRefresh()) return false;

    std::unique_ptr<TTaoBaoAPIResponse> response;
    const QStringList names{QStringLiteral("appkey"), QStringLiteral("sessionkey"), QStringLiteral("refresh_token")};
    // Matched to `names` by position, so the two lists must be changed together.
    const std::vector<TParamValue> values{FProtocol->FAppKey, session.SessionKey(), session.RefreshToken()};
    // A failure here, an error_response included, does not fill the error texts; its details go to
    // the log and to OnErrorResponse.
    if (!ExecuteAPI(http, TTaoBaoAPIItem_RefreshSessionKey::kMethodName, names, values, response)) return false;

    auto* refresh = dynamic_cast<TTaoBaoAPIResponse_RefreshSessionKey*>(response.get());
    // Also catches an empty `response`, since the cast of a null pointer is null.
    if (!refresh) return false;
    // A refusal can also arrive as a normally parsed reply, for which ExecuteAPI returned true.
    // This is the only path that fills the three texts, so a caller should clear them beforehand
    // to recognise it.
    if (refresh->HasError()) {
        errorCode = refresh->Error;
        errorText = refresh->ErrorText;
        errorDescription = refresh->ErrorDescription;
        return false;
    }
    // False (the session unchanged) when the reply brought no session key.
    return session.ApplyRefresh(refresh->Result);
}

} // namespace kx::taobao
