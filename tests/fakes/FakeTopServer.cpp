/*
 * Plays a web service for tests: it checks the parameters and signature of incoming requests,
 * records them and answers with replies the test has scripted. Handle picks the endpoint by path,
 * and the three signed ones share HandleSigned, which decodes the request, runs Verify, stores the
 * result and only then chooses an answer. Other paths go to handlers set with Route. FMutex guards
 * the scripts, handlers, routes, expected empty names and recorded requests, which both the test
 * and the request handler use. Handlers and reply functions are copied under the lock and called
 * after it is released.
 */
#include "fakes/FakeTopServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kx::test {

namespace {

const QByteArray JsonType = "application/json;charset=UTF-8";
const QByteArray RestPath = "/router/rest";
const QByteArray SessionPath = "/container";
const QByteArray RefreshPath = "/container/refresh";
const QByteArray StreamPath = "/stream";
const QByteArray AuthCodePath = "/auth/authorize.htm";

FakeHttpResponse Json(const QByteArray& body)
{
    return FakeHttpResponse::Make(200, JsonType, body);
}

QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds for example {"error_response":{"code":25,"msg":"Invalid signature","sub_msg":"..."}};
// sub_msg is left out when there is no detail.
QByteArray ErrorResponse(int code, const QString& message, const QString& detail)
{
    QJsonObject error{{"code", code}, {"msg", message}};
    if (!detail.isEmpty())
        error.insert("sub_msg", detail);
    return Compact(QJsonObject{{"error_response", error}});
}

// Unlike ErrorResponse, this puts its fields at the top level, and the error is a string.
QByteArray RefreshError(const QString& error, const QString& description)
{
    return Compact(QJsonObject{{"error", error}, {"error_description", description}});
}

// The TOP date-time form: the date alone, or the date, one blank and the time.
bool IsTopDateTime(const QString& text)
{
    // The pattern fixes the shape and the parse below checks the calendar: 2023-02-30 matches here
    // but is no valid date. A text of 10 characters is a date alone.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    if (!form.match(text).hasMatch())
        return false;
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid()
                             : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

} // namespace

// Tells a parameter sent with an empty value from one that was not sent; Parameter returns an
// empty string for both.
bool FakeTopRequest::Has(const QString& name) const
{
    return std::any_of(Parameters.begin(), Parameters.end(), [&](const auto& p) { return p.Name == name; });
}

// With duplicates the first one counts. HandleSigned puts the address parameters before those of
// the body, so the address wins.
QString FakeTopRequest::Parameter(const QString& name) const
{
    for (const FakeTopParameter& parameter : Parameters)
        if (parameter.Name == name)
            return parameter.Value;
    return {};
}

FakeTopServer::FakeTopServer(QString appKey, QString appSecret)
    : FAppKey(std::move(appKey)), FAppSecret(std::move(appSecret)),
      FHttp([this](const FakeHttpRequest& request) { return Handle(request); })
{
}

// Handle uses the mutex, scripts and routes, so the HTTP server is stopped while these members
// still exist.
FakeTopServer::~FakeTopServer()
{
    FHttp.Stop();
}

void FakeTopServer::Start()
{
    FHttp.Start();
}

void FakeTopServer::StartTls(const QString& certPemFile, const QString& keyPemFile)
{
    FHttp.StartTls(certPemFile, keyPemFile);
}

void FakeTopServer::Stop()
{
    FHttp.Stop();
}

QString FakeTopServer::Url(const char* path) const
{
    return FHttp.BaseUrl() + QLatin1String(path);
}

QString FakeTopServer::APIUrl() const { return Url(RestPath); }
QString FakeTopServer::SessionUrl() const { return Url(SessionPath); }
QString FakeTopServer::RefreshUrl() const { return Url(RefreshPath); }
QString FakeTopServer::StreamUrl() const { return Url(StreamPath); }
QString FakeTopServer::AuthCodeUrl() const { return Url(AuthCodePath); }

// An empty method makes the name apply to all methods. Calls add up, and Verify passes the
// matching names to TopSignText.
void FakeTopServer::ExpectEmptyParameter(const QString& name, const QString& method)
{
    std::lock_guard lock(FMutex);
    FEmptyNames.emplace_back(name, method);
}

// The fixed reply is used again and again, but only while the method has no queued reply and no
// reply function.
void FakeTopServer::SetReply(const QString& method, const QByteArray& json)
{
    std::lock_guard lock(FMutex);
    FScripts[method].Fixed = json;
}

// A queued reply is used once, in the order pushed, and goes before a function or a fixed reply.
// After PushReply of A and SetReply of B, a client gets A, B, B.
void FakeTopServer::PushReply(const QString& method, const QByteArray& json)
{
    std::lock_guard lock(FMutex);
    FScripts[method].Queue.push_back(json);
}

void FakeTopServer::SetReplyFunction(const QString& method, ReplyFunction reply)
{
    std::lock_guard lock(FMutex);
    FScripts[method].Function = std::move(reply);
}

// Stored as the fixed reply of RefreshMethod, so a queued reply or a function for that method
// still goes first. It reaches only requests that pass Verify; others get the error of their own
// refusal.
void FakeTopServer::SetRefreshError(const QString& error, const QString& description)
{
    SetReply(RefreshMethod, RefreshError(error, description));
}

QByteArray FakeTopServer::DefaultRefreshReply()
{
    return Compact(QJsonObject{
        {"top_session", RefreshedSessionKey},
        {"refresh_token", RefreshedToken},
        {"expires_in", 86400},
        {"re_expires_in", 2592000},
        {"r1_expires_in", 1800},
        {"r2_expires_in", 300},
        {"w1_expires_in", 1800},
        {"w2_expires_in", 300},
    });
}

void FakeTopServer::SetStreamHandler(FakeHttpServer::Handler handler)
{
    std::lock_guard lock(FMutex);
    FStreamHandler = std::move(handler);
}

// Handle tests the REST, refresh and stream paths first, so a route set for one of those is not
// reached. A second handler for the same path replaces the first.
void FakeTopServer::Route(const QByteArray& path, FakeHttpServer::Handler handler)
{
    std::lock_guard lock(FMutex);
    FRoutes[path] = std::move(handler);
}

// Returns a copy made under the lock, so a test can walk through it while further requests are
// being recorded.
std::vector<FakeTopRequest> FakeTopServer::Requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

std::vector<FakeTopRequest> FakeTopServer::RequestsFor(const QString& method) const
{
    std::vector<FakeTopRequest> found;
    // Requests returns a temporary copy, which lives until the loop ends. Moving elements out of
    // it leaves the recorded requests untouched.
    for (FakeTopRequest& request : Requests())
        if (request.Method == method)
            found.push_back(std::move(request));
    return found;
}

size_t FakeTopServer::RequestCount() const
{
    std::lock_guard lock(FMutex);
    return FRequests.size();
}

// Also true when nothing was recorded, so a test should check the request count as well.
bool FakeTopServer::AllRequestsVerified() const
{
    std::lock_guard lock(FMutex);
    return std::all_of(FRequests.begin(), FRequests.end(), [](const auto& request) { return request.Verified; });
}

void FakeTopServer::ClearRequests()
{
    std::lock_guard lock(FMutex);
    FRequests.clear();
}

QStringList FakeTopServer::EmptyNamesFor(const QString& method) const
{
    std::lock_guard lock(FMutex);
    QStringList names;
    for (const auto& [name, forMethod] : FEmptyNames)
        if (forMethod.isEmpty() || forMethod == method)
            names.append(name);
    return names;
}

FakeHttpResponse FakeTopServer::Handle(const FakeHttpRequest& http)
{
    if (http.Path == RestPath)
        return HandleSigned(http, FakeTopRequest::Endpoint::Rest);
    if (http.Path == RefreshPath)
        return HandleSigned(http, FakeTopRequest::Endpoint::Refresh);
    if (http.Path == StreamPath)
        return HandleSigned(http, FakeTopRequest::Endpoint::Stream);
    // Copied under the lock and called without it, so the handler can itself call methods that
    // take FMutex.
    FakeHttpServer::Handler route;
    {
        std::lock_guard lock(FMutex);
        if (const auto found = FRoutes.find(http.Path); found != FRoutes.end())
            route = found->second;
    }
    return route ? route(http) : FakeHttpResponse::Make(404, "text/plain", "no such address: " + http.Path);
}

// Refused requests are recorded like accepted ones. Refusals are sent with HTTP status 200 and the
// error in the JSON body, so a client must read the body to notice them.
FakeHttpResponse FakeTopServer::HandleSigned(const FakeHttpRequest& http, FakeTopRequest::Endpoint address)
{
    using Endpoint = FakeTopRequest::Endpoint;
    FakeTopRequest request;
    request.Address = address;
    request.Http = http;

    // Parameters travel in the address; a form-encoded body is read too, as
    // the platform would, so a client that moves them there is still judged.
    Refusal refusal;
    bool readable = DecodeTopQuery(http.Query, request.Parameters, &request.Reason);
    const QByteArray contentType = http.Header("Content-Type");
    if (readable && contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded")
        && !http.Body.isEmpty()) {
        std::vector<FakeTopParameter> fromBody;
        readable = DecodeTopQuery(http.Body, fromBody, &request.Reason);
        // Appended rather than merged: a name sent in both places stays twice in the list that is
        // later given to TopSignText.
        request.Parameters.insert(request.Parameters.end(), fromBody.begin(), fromBody.end());
    }
    // The refresh endpoint does not take its method from the parameters. The fixed name lets
    // scripts and RequestsFor treat it like any other method.
    request.Method = address == Endpoint::Refresh ? RefreshMethod : request.Parameter("method");
    // The first problem decides: undecodable parameters, then a malformed multipart body, then the
    // checks in Verify. Files are parsed only if the content type names a boundary.
    if (!readable)
        refusal = {25, QStringLiteral("Invalid signature")};
    else if (!MultipartBoundary(contentType).isEmpty()
             && !ParseMultipartFormData(contentType, http.Body, request.Files, &request.Reason))
        refusal = {3, QStringLiteral("Upload Fail")};
    else
        refusal = Verify(request);
    // An empty message is what marks acceptance, so a refusal must carry one. The code cannot
    // serve for this, because refresh refusals use 0.
    request.Verified = refusal.Message.isEmpty();
    {
        // Recorded before any reply is produced, so a client that has its answer can already find
        // the request in the list.
        std::lock_guard lock(FMutex);
        FRequests.push_back(request);
    }

    if (address == Endpoint::Refresh) {
        if (!request.Verified)
            return Json(RefreshError(refusal.Message, request.Reason));
        QByteArray reply;
        return Json(NextReply(request, reply) ? reply : DefaultRefreshReply());
    }
    if (!request.Verified)
        return Json(ErrorResponse(refusal.Code, refusal.Message, request.Reason));
    if (address == Endpoint::Stream) {
        FakeHttpServer::Handler stream;
        {
            std::lock_guard lock(FMutex);
            stream = FStreamHandler;
        }
        return stream ? stream(http) : FakeHttpResponse::Make(404, "text/plain", "no stream handler");
    }
    // The method must have been scripted by the test; REST requests have no default reply, unlike
    // the refresh.
    QByteArray reply;
    if (NextReply(request, reply))
        return Json(reply);
    return Json(ErrorResponse(22, QStringLiteral("Invalid method"),
                              QStringLiteral("no reply scripted for \"%1\"").arg(request.Method)));
}

// Returns at the first failed check, with the detail for the test in request.Reason. Stream
// requests skip both endpoint blocks, so only the presence and value of their signature are
// checked.
FakeTopServer::Refusal FakeTopServer::Verify(FakeTopRequest& request) const
{
    using Endpoint = FakeTopRequest::Endpoint;
    auto refuse = [&](int code, const char* message, const QString& reason) {
        request.Reason = reason;
        return Refusal{code, QString::fromLatin1(message)};
    };
    auto missing = [&](const char* name) {
        return !request.Has(QLatin1String(name)) ? QStringLiteral("no \"%1\"").arg(QLatin1String(name)) : QString();
    };
    auto value = [&](const char* name) { return request.Parameter(QLatin1String(name)); };

    if (request.Address == Endpoint::Rest) {
        if (value("method").isEmpty())
            return refuse(21, "Missing method", QStringLiteral("no method name"));
        if (!request.Has("app_key"))
            return refuse(28, "Missing app key", missing("app_key"));
        if (value("app_key") != FAppKey)
            return refuse(29, "Invalid app key", "app_key \"" + value("app_key") + "\"");
        if (!request.Has("timestamp"))
            return refuse(30, "Missing timestamp", missing("timestamp"));
        if (!IsTopDateTime(value("timestamp")))
            return refuse(31, "Invalid timestamp", "timestamp \"" + value("timestamp") + "\"");
        if (!request.Has("v"))
            return refuse(32, "Missing version", missing("v"));
        if (value("v") != QLatin1String("2.0"))
            return refuse(34, "Unsupported version", "v \"" + value("v") + "\"");
        // Also refuses a request without sign_method, as its value then reads as empty.
        if (value("sign_method") != QLatin1String("md5"))
            return refuse(25, "Invalid signature", "sign_method \"" + value("sign_method") + "\" is not md5");
    }
    if (request.Address == Endpoint::Refresh) {
        // The refresh's own error codes; an empty value is as good as none.
        for (const auto& [name, code] : {std::pair{"appkey", "401"}, {"refresh_token", "402"}, {"sessionkey", "403"}})
            if (value(name).isEmpty())
                return refuse(0, code, QStringLiteral("no \"%1\"").arg(QLatin1String(name)));
        if (value("appkey") != FAppKey)
            return refuse(0, "406", "appkey \"" + value("appkey") + "\"");
        // Tested here, ahead of the common check below, so that a refresh gets its own code 405
        // instead of "Missing signature".
        if (!request.Has("sign"))
            return refuse(0, "405", missing("sign"));
    }
    if (!request.Has("sign"))
        return refuse(24, "Missing signature", missing("sign"));

    // Kept in the request even if the signature turns out wrong, so a test can see which text was
    // signed. It is not filled in for requests refused earlier.
    request.SignText = TopSignText(request.Parameters, EmptyNamesFor(request.Method));
    const FakeTopSignRule rule =
        request.Address == Endpoint::Refresh ? FakeTopSignRule::SecretAfter : FakeTopSignRule::SecretAround;
    const QByteArray expected = TopSign(rule, FAppSecret, request.SignText);
    // The comparison is exact, letter case included, and the length must be 32 characters.
    if (value("sign").toLatin1() != expected || value("sign").size() != 32) {
        const QString reason = "sign \"" + value("sign") + "\" is not \"" + QString::fromLatin1(expected)
                               + "\" over \"" + QString::fromUtf8(request.SignText) + "\"";
        return request.Address == Endpoint::Refresh ? refuse(0, "invalid-signature", reason)
                                                    : refuse(25, "Invalid signature", reason);
    }
    request.Reason.clear();
    return Refusal{};
}

// Chooses by priority: the queue, then the function, then the fixed reply. False means that
// nothing is left to send, and the caller then falls back to the default refresh reply or the
// "Invalid method" error.
bool FakeTopServer::NextReply(const FakeTopRequest& request, QByteArray& json)
{
    ReplyFunction function;
    {
        std::lock_guard lock(FMutex);
        const auto found = FScripts.find(request.Method);
        if (found == FScripts.end())
            return false;
        Script& script = found->second;
        if (!script.Queue.empty()) {
            json = script.Queue.front();
            script.Queue.pop_front();
            return true;
        }
        if (!script.Function) {
            // The entry can exist without a fixed reply, for example once its queue is used up;
            // the method then counts as unscripted again.
            json = script.Fixed.value_or(QByteArray());
            return script.Fixed.has_value();
        }
        function = script.Function;
    }
    // Called unlocked: a reply function may use the server (e.g. script the next reply).
    json = function(request);
    return true;
}

} // namespace kx::test
