#pragma once

// The wire format of the fake server, kept apart from its sockets and
// threads: reading one request from a byte stream and writing reply heads.

#include "fakes/FakeHttpMessage.h"

#include <QByteArray>

namespace kx::test {

// One connection's bytes, plain or TLS.
class FakeHttpTransport {
public:
    virtual ~FakeHttpTransport() = default;
    // Reads up to `size` bytes; 0 at the end of the stream, on an error or
    // when the server stops.
    virtual qsizetype Read(char* data, qsizetype size) = 0;
    virtual bool WriteAll(const QByteArray& data) = 0;
};

class FakeHttpRequestReader {
public:
    enum class Result {
        Request,   // `request` is filled
        Closed,    // the peer closed (or the server stopped) between requests
        Truncated, // the stream ended inside a request: nothing to answer
        Malformed, // answer `ErrorStatus()` and close
    };

    // Bounds that keep a broken client from exhausting the test process.
    static constexpr qsizetype MaxHeadBytes = 64 * 1024;
    static constexpr qsizetype MaxBodyBytes = 256 * 1024 * 1024;

    explicit FakeHttpRequestReader(FakeHttpTransport& transport) : FTransport(transport) {}

    // Reads the next request of the connection. "Expect: 100-continue" is
    // answered with "100 Continue" before the body is read.
    Result Next(FakeHttpRequest& request);

    int ErrorStatus() const { return FErrorStatus; }
    const QByteArray& ErrorText() const { return FErrorText; }

private:
    bool Fill();
    QByteArray ReadLine(qsizetype limit);
    QByteArray ReadExact(qsizetype count);
    // A line of the request head or trailer, counted against MaxHeadBytes.
    QByteArray ReadHeadLine();
    void ReadHead(FakeHttpRequest& request);
    // Header or trailer lines up to the blank line.
    void ReadFields(FakeHttpHeaders& headers);
    void ReadBody(FakeHttpRequest& request);
    void ReadChunkedBody(FakeHttpRequest& request);

    FakeHttpTransport& FTransport;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qsizetype FHeadBytes = 0;
    int FErrorStatus = 400;
    QByteArray FErrorText;
};

// Whether the connection stays open after answering `request`.
bool FakeHttpKeepAlive(const FakeHttpRequest& request, const FakeHttpResponse& response);

// Status line and header block of `response`, with the blank line after it.
// `contentLength` < 0 means chunked transfer coding.
QByteArray FakeHttpResponseHead(const FakeHttpResponse& response, qsizetype contentLength, bool keepAlive,
                                const QByteArray& requestVersion);

// One chunk in chunked transfer coding; the empty chunk ends the body.
QByteArray FakeHttpChunk(const QByteArray& data);

} // namespace kx::test
