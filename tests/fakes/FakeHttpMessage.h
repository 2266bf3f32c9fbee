#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <utility>
#include <vector>

namespace kx::test {

// Header fields in arrival order. Names compare without regard to case, as
// HTTP wants; values are kept as sent (surrounding blanks trimmed).
class FakeHttpHeaders {
public:
    void Add(const QByteArray& name, const QByteArray& value);
    bool Contains(const QByteArray& name) const;
    // The first value of `name`; empty when absent.
    QByteArray Value(const QByteArray& name) const;
    QList<QByteArray> Values(const QByteArray& name) const;
    // True when the comma-separated list in any `name` field holds `token`
    // (case-insensitive), e.g. HasToken("Connection", "close").
    bool HasToken(const QByteArray& name, const QByteArray& token) const;
    const std::vector<std::pair<QByteArray, QByteArray>>& All() const { return FFields; }

private:
    std::vector<std::pair<QByteArray, QByteArray>> FFields;
};

// One request as the server read it.
struct FakeHttpRequest {
    QByteArray Method;  // "GET", "POST", ...
    QByteArray Target;  // as sent: path, then "?" and the query when there is one
    QByteArray Path;    // the target before the first "?"
    QByteArray Query;   // the raw text after the first "?", not decoded
    QByteArray Version; // "HTTP/1.1"
    FakeHttpHeaders Headers;
    QByteArray Body;      // a chunked body arrives here joined
    bool Chunked = false; // the body came in chunked transfer coding
    bool Tls = false;
    int ConnectionId = 0; // 1 for the first accepted connection, and so on

    QByteArray Header(const QByteArray& name) const { return Headers.Value(name); }
};

// Writes the body of a streamed reply chunk by chunk (a notice stream that
// stays open). Both calls return promptly once the server stops.
class FakeHttpStream {
public:
    virtual ~FakeHttpStream() = default;
    // Sends one chunk; false when the peer went away or the server is stopping.
    virtual bool Write(const QByteArray& data) = 0;
    // Waits `ms` milliseconds or until the server stops; true when it stops.
    virtual bool WaitForStop(int ms) = 0;
};

// What a handler answers.
struct FakeHttpResponse {
    int Status = 200;
    FakeHttpHeaders Headers; // "Content-Length" and "Connection" are added by the server
    QByteArray Body;
    bool CloseConnection = false; // close after this reply even when the client keeps alive
    // When set, Body is ignored: the headers go out with chunked transfer
    // coding and this function writes the body until it returns.
    std::function<void(FakeHttpStream&)> Stream;

    static FakeHttpResponse Make(int status, const QByteArray& contentType, const QByteArray& body);
};

// The reason phrase for the status codes tests use ("OK", "Not Found", ...).
QByteArray FakeHttpReason(int status);

} // namespace kx::test
