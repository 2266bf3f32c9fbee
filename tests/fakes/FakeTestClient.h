#pragma once

// Clients for the fakes' own tests: a raw socket for byte-exact requests and
// a thin libcurl wrapper for what a real HTTP client sends.

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <cstdint>
#include <functional>

namespace kx::test {

struct RawResponse {
    int Status = 0; // 0: no complete response arrived
    QByteArray Head;
    QByteArray Body;
};

class RawClient {
public:
    explicit RawClient(uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return FFd >= 0; }
    bool Send(const QByteArray& bytes);
    // One response, its body framed by Content-Length or chunked coding;
    // `headOnly` for the reply to HEAD, which has no body.
    RawResponse ReadResponse(int timeoutMs = 5000, bool headOnly = false);
    // True when the server closed the connection within the time.
    bool PeerClosed(int timeoutMs = 5000);

private:
    bool Fill(int timeoutMs);
    bool ReadUntil(const QByteArray& marker, int timeoutMs);

    int FFd = -1;
    QByteArray FBuffer;
    bool FEof = false;
};

struct CurlReply {
    CURLcode Code = CURLE_FAILED_INIT;
    long Status = 0;
    QByteArray Body;
};

// Performs one transfer of `url`; `configure` adds options (method, body,
// TLS settings) to the easy handle before it runs.
CurlReply CurlPerform(const QString& url, const std::function<void(CURL*)>& configure = {});

} // namespace kx::test
