#pragma once

#include "fakes/FakeHttpMessage.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

struct ssl_ctx_st; // OpenSSL's SSL_CTX, kept out of this header

namespace kx::test {

// An HTTP/1.1 server for tests on 127.0.0.1, on a port the system picks.
// One thread accepts, one thread serves each connection; every request is
// recorded and answered by the handler. Plain HTTP or, with StartTls, HTTPS.
//
//     FakeHttpServer server([](const FakeHttpRequest& r) {
//         return FakeHttpResponse::Make(200, "text/plain", r.Path);
//     });
//     server.Start();
//     ... request server.BaseUrl() + "/x" ...
//
// Stop (also run by the destructor) closes the listener and every open
// connection and joins all threads, so a test never leaves one behind. The
// handler runs on connection threads, possibly several at once.
class FakeHttpServer {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;

    // Without a handler every request gets "404 Not Found".
    explicit FakeHttpServer(Handler handler = {});
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Start listening; throws std::runtime_error when that fails or the
    // server already runs.
    void Start();
    // HTTPS with the certificate chain and private key in PEM files. A client
    // that refuses the certificate only ends its own connection.
    void StartTls(const QString& certPemFile, const QString& keyPemFile);
    void Stop();

    void SetHandler(Handler handler);
    bool IsRunning() const { return Locked([&] { return FRunning; }); }
    uint16_t Port() const { return Locked([&] { return FPort; }); }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", no trailing "/".
    QString BaseUrl() const;

    // Every request read so far, in arrival order.
    std::vector<FakeHttpRequest> Requests() const { return Locked([&] { return FRequests; }); }
    size_t RequestCount() const { return Locked([&] { return FRequests.size(); }); }
    void ClearRequests();
    // Waits until at least `count` requests were read; false on time-out.
    bool WaitForRequests(size_t count, int timeoutMs) const;

    // Connections accepted since Start.
    int ConnectionCount() const { return Locked([&] { return FConnectionCount; }); }
    // Connections that ended in the TLS handshake (e.g. certificate refused).
    int TlsHandshakeFailures() const { return Locked([&] { return FTlsHandshakeFailures; }); }
    // Requests refused with a 4xx/5xx status before reaching the handler.
    int MalformedRequests() const { return Locked([&] { return FMalformedRequests; }); }

private:
    struct Connection;
    class Transport;
    class PlainTransport;
    class TlsTransport;
    class Stream;

    template <typename Read>
    std::invoke_result_t<Read> Locked(Read read) const
    {
        std::lock_guard lock(FMutex);
        return read();
    }
    void Listen(ssl_ctx_st* tlsContext);
    void AcceptLoop();
    void Serve(Connection& connection);
    void ServeRequests(Transport& transport, int connectionId, bool tls);
    void ReapFinished(bool all);
    FakeHttpResponse Answer(const FakeHttpRequest& request);

    Handler FHandler;
    mutable std::mutex FMutex; // guards everything below but the threads' own state
    mutable std::condition_variable FRequestArrived;
    std::vector<FakeHttpRequest> FRequests;
    std::vector<std::unique_ptr<Connection>> FConnections;
    int FConnectionCount = 0;
    int FTlsHandshakeFailures = 0;
    int FMalformedRequests = 0;

    int FListenFd = -1;
    int FWakeFd = -1; // readable once Stop begins; every poll watches it
    ssl_ctx_st* FTlsContext = nullptr;
    uint16_t FPort = 0;
    bool FRunning = false;
    std::thread FAcceptThread;
};

} // namespace kx::test
