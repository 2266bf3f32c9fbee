#pragma once

#include "fakes/FakeHttpServer.h"
#include "fakes/FakeMultipart.h"
#include "fakes/FakeTopSignature.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kx::test {

// One request to a signed address of the fake platform, as the fake judged it.
struct FakeTopRequest {
    enum class Endpoint { Rest, Refresh, Stream };

    Endpoint Address = Endpoint::Rest;
    // The "method" parameter; for a refresh, "taobao.refresh.sessionkey"
    // (the refresh request itself carries no method name).
    QString Method;
    std::vector<FakeTopParameter> Parameters; // decoded, in the order sent, "sign" included
    std::vector<FakeMultipartPart> Files;     // parts of a multipart/form-data body
    bool Verified = false;
    QString Reason;      // why it was refused; empty when verified
    QByteArray SignText; // the text the fake signed (without the secret)
    FakeHttpRequest Http;

    bool Has(const QString& name) const;
    // The first value of `name`; empty when absent.
    QString Parameter(const QString& name) const;
};

// The Taobao Open Platform as far as the program's client needs it, on a
// FakeHttpServer:
//   APIUrl       /router/rest        REST calls (GET, or POST with files)
//   SessionUrl   /container          refresh at SessionUrl + "/refresh"
//   StreamUrl    /stream             proactive notices (SetStreamHandler)
//   AuthCodeUrl  /auth/authorize.htm
// Every request to the first three is checked with the fake's own reading
// of the signing rule and recorded with its verdict. A verified REST call
// is answered from the script of its method; a refused one, like the
// platform, with an "error_response" (25 "Invalid signature" for a wrong
// signature).
//
// Empty parameters: the sender leaves a parameter with an empty value out of
// the query but signs its name, which the fake cannot see. A test that sends
// one declares it with ExpectEmptyParameter(name, method) so the fake signs
// the name too; an undeclared empty parameter makes the request fail
// verification, which is how a test notices a client that leaves a name
// out of the signed text or signs a name it does not send.
class FakeTopServer {
public:
    static inline const QString RefreshMethod = QStringLiteral("taobao.refresh.sessionkey");
    // What the default refresh reply hands out.
    static inline const QString RefreshedSessionKey = QStringLiteral("fake-refreshed-session");
    static inline const QString RefreshedToken = QStringLiteral("fake-refreshed-token");

    FakeTopServer(QString appKey, QString appSecret);
    ~FakeTopServer();
    FakeTopServer(const FakeTopServer&) = delete;
    FakeTopServer& operator=(const FakeTopServer&) = delete;

    void Start();
    void StartTls(const QString& certPemFile, const QString& keyPemFile);
    void Stop();
    FakeHttpServer& Http() { return FHttp; }

    QString AppKey() const { return FAppKey; }
    QString AppSecret() const { return FAppSecret; }
    QString APIUrl() const;
    QString SessionUrl() const;
    QString RefreshUrl() const; // SessionUrl + "/refresh"
    QString StreamUrl() const;
    QString AuthCodeUrl() const;

    // Sign `name` with an empty value for requests of `method` (every
    // request when `method` is empty) that do not carry it.
    void ExpectEmptyParameter(const QString& name, const QString& method = {});

    // Replies of a method (RefreshMethod for the refresh). A verified call
    // takes the next queued reply (PushReply: page 1, page 2, ...), else the
    // reply function's answer, else the fixed reply (SetReply). A method with
    // none of them gets the platform's "Invalid method" error; the refresh
    // gets DefaultRefreshReply().
    using ReplyFunction = std::function<QByteArray(const FakeTopRequest&)>;
    void SetReply(const QString& method, const QByteArray& json);
    void PushReply(const QString& method, const QByteArray& json);
    void SetReplyFunction(const QString& method, ReplyFunction reply);
    // Scripts the refresh's error form {"error": ..., "error_description": ...}.
    void SetRefreshError(const QString& error, const QString& description);
    static QByteArray DefaultRefreshReply();

    // Answers verified requests to StreamUrl (e.g. a chunked notice stream).
    void SetStreamHandler(FakeHttpServer::Handler handler);
    // Serves `path` without any signature check (downloads, pages).
    void Route(const QByteArray& path, FakeHttpServer::Handler handler);

    std::vector<FakeTopRequest> Requests() const;
    std::vector<FakeTopRequest> RequestsFor(const QString& method) const;
    size_t RequestCount() const;
    // True when every signed request so far verified (also when there was none).
    bool AllRequestsVerified() const;
    void ClearRequests();

private:
    struct Script {
        std::deque<QByteArray> Queue;
        ReplyFunction Function;
        std::optional<QByteArray> Fixed;
    };
    // Why a request is refused: the platform's code and message (for the
    // refresh, its error code in Message); an empty Message accepts it.
    struct Refusal {
        int Code = 0;
        QString Message;
    };

    FakeHttpResponse Handle(const FakeHttpRequest& http);
    FakeHttpResponse HandleSigned(const FakeHttpRequest& http, FakeTopRequest::Endpoint address);
    Refusal Verify(FakeTopRequest& request) const;
    bool NextReply(const FakeTopRequest& request, QByteArray& json);
    QStringList EmptyNamesFor(const QString& method) const;
    QString Url(const char* path) const;

    const QString FAppKey;
    const QString FAppSecret;
    mutable std::mutex FMutex;
    std::map<QString, Script> FScripts;
    std::vector<std::pair<QString, QString>> FEmptyNames; // name, method (empty: all)
    std::vector<FakeTopRequest> FRequests;
    FakeHttpServer::Handler FStreamHandler;
    std::map<QByteArray, FakeHttpServer::Handler> FRoutes;
    FakeHttpServer FHttp; // last: stopped first, while the state above still exists
};

} // namespace kx::test
