/*
 * Tests the fake server from outside, over real loopback connections. RawClient sends exact bytes,
 * for framing, refusals and connection reuse, while the curl calls show how an ordinary client
 * library gets on with the server. Tests build their own server with EchoBody or a scripted
 * handler, check the reply and then the request records and counters. The server records a request
 * before it answers, so a test that has seen the reply can read the record without waiting. The
 * TLS tests share a fixture that writes a certificate for each test.
 */
#include "FakeTestClient.h"

#include "fakes/FakeHttpServer.h"
#include "fakes/FakeMultipart.h"
#include "fakes/FakeTlsCertificate.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>

namespace kx::test {
namespace {

FakeHttpResponse EchoBody(const FakeHttpRequest& request)
{
    return FakeHttpResponse::Make(200, "text/plain", request.Body);
}

// How the server reads bytes sent exactly as written: framing, header
// lookup and the refusals of malformed requests.
struct WireCase {
    const char* name;
    QByteArray request;
    int status;            // of the reply
    QByteArray body;       // the body the server recorded (and echoes)
    QByteArray headerName; // looked up in another case than sent
    QByteArray headerValue;
};

TEST(FakeHttpServer, ReadsRequestsAsSentOnTheWire)
{
    // Chunk sizes are hexadecimal: A announces the 10 bytes of ", world!!!" after the 5 of
    // "hello", and the trailer field is then found like a header. Where both framings are given, a
    // server that used the Content-Length of 99 would wait for bytes that never come, yet the
    // field stays readable as a header. The oversized head carries a value of 70 * 1024 = 71680
    // bytes against a MaxHeadBytes of 65536, hence 431. An empty headerName skips the lookup.
    const WireCase cases[] = {
        {"content length", "POST /p?a=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 200, "hello",
         "HOST", "x"},
        {"chunked with extension and trailer",
         "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\nA\r\n, world!!!\r\n0\r\n"
         "X-Trailer: t\r\n\r\n",
         200, "hello, world!!!", "x-trailer", "t"},
        {"chunked wins over content length",
         "POST /p HTTP/1.1\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", 200,
         "ok", "content-length", "99"},
        {"bare line feeds", "POST /p HTTP/1.1\nContent-Type: a/b\nContent-Length: 2\n\nhi", 200, "hi",
         "content-type", "a/b"},
        {"leading blank line", "\r\nGET /p HTTP/1.1\r\nX-A:  spaced  \r\n\r\n", 200, "", "x-a", "spaced"},
        {"absolute form target", "GET http://127.0.0.1:1/p?q HTTP/1.1\r\n\r\n", 200, "", "", ""},
        {"garbled request line", "GET /p\r\n\r\n", 400, "", "", ""},
        {"unknown version", "GET /p HTTP/2.0\r\n\r\n", 505, "", "", ""},
        {"header without colon", "GET /p HTTP/1.1\r\nBroken\r\n\r\n", 400, "", "", ""},
        {"folded header", "GET /p HTTP/1.1\r\nX-A: 1\r\n 2\r\n\r\n", 400, "", "", ""},
        {"content length not a number", "POST /p HTTP/1.1\r\nContent-Length: 5x\r\n\r\nhello", 400, "", "", ""},
        {"conflicting content lengths", "POST /p HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
         400, "", "", ""},
        {"bad chunk size", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "", "", ""},
        {"chunk longer than declared",
         "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", 400, "", "", ""},
        {"unsupported transfer coding", "POST /p HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400, "", "", ""},
        {"head too large", "GET /p HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", 431, "", "", ""},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server(EchoBody);
        server.Start();
        RawClient client(server.Port());
        ASSERT_TRUE(client.Send(c.request));
        const RawResponse response = client.ReadResponse();
        EXPECT_EQ(response.Status, c.status);
        if (c.status != 200) {
            // A refusal must leave no record, count once and close the connection, since the rest
            // of the stream can no longer be split into requests.
            EXPECT_EQ(server.RequestCount(), 0u);
            EXPECT_EQ(server.MalformedRequests(), 1);
            EXPECT_TRUE(client.PeerClosed());
            continue;
        }
        ASSERT_EQ(server.RequestCount(), 1u);
        const FakeHttpRequest request = server.Requests().front();
        EXPECT_EQ(request.Body, c.body);
        EXPECT_EQ(response.Body, c.body);
        EXPECT_EQ(request.Path, "/p");
        if (!c.headerName.isEmpty()) {
            EXPECT_EQ(request.Header(c.headerName), c.headerValue);
        }
    }
}

TEST(FakeHttpServer, SplitsTargetIntoPathAndRawQuery)
{
    FakeHttpServer server(EchoBody);
    server.Start();
    const CurlReply reply = CurlPerform(server.BaseUrl() + "/router/rest?b=%E4%B8%AD&a=1?x");
    EXPECT_EQ(reply.Code, CURLE_OK);
    ASSERT_EQ(server.RequestCount(), 1u);
    const FakeHttpRequest request = server.Requests().front();
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Path, "/router/rest");
    // Only the first "?" separates path and query, so the second stays in the value, and the
    // escapes %E4%B8%AD stay undecoded.
    EXPECT_EQ(request.Query, "b=%E4%B8%AD&a=1?x");
    EXPECT_EQ(request.Target, "/router/rest?b=%E4%B8%AD&a=1?x");
    EXPECT_FALSE(request.Tls);
}

TEST(FakeHttpServer, KeepsConnectionAliveUntilClientAsksToClose)
{
    FakeHttpServer server(EchoBody);
    server.Start();
    RawClient client(server.Port());
    // Two requests in one write (pipelined), then a third that closes.
    ASSERT_TRUE(client.Send("POST /1 HTTP/1.1\r\nContent-Length: 1\r\n\r\naPOST /2 HTTP/1.1\r\nContent-Length: 1\r\n\r\nb"));
    // Replies have to come in request order, and the server must keep the bytes of /2 that arrived
    // together with /1.
    EXPECT_EQ(client.ReadResponse().Body, "a");
    EXPECT_EQ(client.ReadResponse().Body, "b");
    ASSERT_TRUE(client.Send("GET /3 HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const RawResponse last = client.ReadResponse();
    EXPECT_EQ(last.Status, 200);
    EXPECT_TRUE(last.Head.contains("Connection: close"));
    EXPECT_TRUE(client.PeerClosed());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Ids count from 1 for each server, so 1 for all three shows that no second connection was
    // opened.
    for (const FakeHttpRequest& request : requests)
        EXPECT_EQ(request.ConnectionId, 1);
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(FakeHttpServer, Http10ClosesUnlessKeepAliveAsked)
{
    FakeHttpServer server(EchoBody);
    server.Start();
    RawClient plain(server.Port());
    ASSERT_TRUE(plain.Send("GET / HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(plain.ReadResponse().Status, 200);
    EXPECT_TRUE(plain.PeerClosed());

    RawClient keepAlive(server.Port());
    ASSERT_TRUE(keepAlive.Send("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    const RawResponse first = keepAlive.ReadResponse();
    EXPECT_TRUE(first.Head.contains("Connection: keep-alive"));
    ASSERT_TRUE(keepAlive.Send("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    EXPECT_EQ(keepAlive.ReadResponse().Status, 200);
}

TEST(FakeHttpServer, CurlReusesOneConnectionForTwoRequests)
{
    FakeHttpServer server(EchoBody);
    server.Start();
    // The connection cache belongs to the easy handle, so both transfers must use this one for the
    // reuse to show.
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const QByteArray url = (server.BaseUrl() + "/again").toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning size * count reports all bytes as taken; a smaller value
    // would make curl abort the transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(FakeHttpServer, AnswersExpectContinueBeforeTheBody)
{
    FakeHttpServer server(EchoBody);
    server.Start();
    RawClient client(server.Port());
    // The body is held back until the interim reply is here; a server that waited for the body
    // first would leave both sides blocked. The capital C in "100-Continue" checks that the value
    // is compared without regard to case.
    ASSERT_TRUE(client.Send("PUT /u HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n"));
    const RawResponse interim = client.ReadResponse();
    EXPECT_EQ(interim.Status, 100);
    EXPECT_EQ(server.RequestCount(), 0u);
    ASSERT_TRUE(client.Send("data"));
    const RawResponse final = client.ReadResponse();
    EXPECT_EQ(final.Status, 200);
    EXPECT_EQ(final.Body, "data");
}

TEST(FakeHttpServer, RepliesWithHandlerStatusHeadersAndServerFraming)
{
    FakeHttpServer server([](const FakeHttpRequest&) {
        FakeHttpResponse response = FakeHttpResponse::Make(404, "application/json;charset=UTF-8", "{}");
        response.Headers.Add("Content-Length", "999"); // ignored: the server frames the body
        response.Headers.Add("X-Extra", "1");
        return response;
    });
    server.Start();
    RawClient client(server.Port());
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\nHEAD / HTTP/1.1\r\n\r\n"));
    const RawResponse get = client.ReadResponse();
    EXPECT_EQ(get.Status, 404);
    EXPECT_TRUE(get.Head.contains("Content-Type: application/json;charset=UTF-8\r\n"));
    EXPECT_TRUE(get.Head.contains("X-Extra: 1\r\n"));
    EXPECT_TRUE(get.Head.contains("Content-Length: 2\r\n"));
    EXPECT_FALSE(get.Head.contains("999"));
    EXPECT_EQ(get.Body, "{}");
    // HEAD: the same head without a body, so the next reply follows at once.
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\n"));
    // The client must be told not to expect a body: the head says Content-Length: 2, but a HEAD
    // reply ends after the blank line. A stray "{}" would spoil the status line of the next reply.
    const RawResponse head = client.ReadResponse(5000, /*headOnly=*/true);
    EXPECT_EQ(head.Status, 404);
    EXPECT_TRUE(head.Head.contains("Content-Length: 2\r\n"));
    EXPECT_EQ(client.ReadResponse().Status, 404);
}

TEST(FakeHttpServer, HandlerFailureBecomesStatus500AndServerGoesOn)
{
    FakeHttpServer server([](const FakeHttpRequest& request) -> FakeHttpResponse {
        if (request.Path == "/throw")
            throw std::runtime_error("scripted failure");
        return FakeHttpResponse::Make(200, "text/plain", "fine");
    });
    server.Start();
    const CurlReply failed = CurlPerform(server.BaseUrl() + "/throw");
    EXPECT_EQ(failed.Status, 500);
    EXPECT_EQ(failed.Body, "scripted failure");
    EXPECT_EQ(CurlPerform(server.BaseUrl() + "/ok").Body, "fine");

    FakeHttpServer noHandler;
    noHandler.Start();
    EXPECT_EQ(CurlPerform(noHandler.BaseUrl() + "/").Status, 404);
}

TEST(FakeHttpServer, StreamsChunksUntilHandlerReturns)
{
    FakeHttpServer server([](const FakeHttpRequest&) {
        FakeHttpResponse response = FakeHttpResponse::Make(200, "text/plain", {});
        response.Stream = [](FakeHttpStream& stream) {
            stream.Write("one,");
            stream.Write({});
            stream.Write("two");
        };
        return response;
    });
    server.Start();
    const CurlReply reply = CurlPerform(server.BaseUrl() + "/stream");
    // CURLE_OK also shows that the final empty chunk came, as curl reports an error when a chunked
    // body breaks off.
    EXPECT_EQ(reply.Code, CURLE_OK);
    EXPECT_EQ(reply.Body, "one,two");
}

// Listing the directory opens a descriptor of its own, which can be counted too; that holds for
// each call, so two results can still be compared. QDir::System is needed because the links to
// sockets would otherwise be left out.
int OpenDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

TEST(FakeHttpServer, StopIsPromptWithOpenConnectionsAndLeavesNoDescriptor)
{
    const int before = OpenDescriptors();
    {
        FakeHttpServer server([](const FakeHttpRequest&) {
            FakeHttpResponse response;
            response.Stream = [](FakeHttpStream& stream) {
                // Ends only through Stop: WaitForStop returns true once that begins, and until
                // then a tick goes out about every 50 ms.
                while (!stream.WaitForStop(50))
                    stream.Write("tick\n");
            };
            return response;
        });
        server.Start();
        // Three states in which a connection thread can be waiting: for a first request, for the
        // rest of a body (3 of 10 bytes sent), and between two stream chunks.
        RawClient idle(server.Port());
        RawClient halfRequest(server.Port());
        RawClient streaming(server.Port());
        ASSERT_TRUE(halfRequest.Send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"));
        ASSERT_TRUE(streaming.Send("GET /stream HTTP/1.1\r\n\r\n"));
        // Only the streaming request is complete, so one record means its handler is about to run
        // or already running; the half request never gets one.
        ASSERT_TRUE(server.WaitForRequests(1, 5000));

        const auto start = std::chrono::steady_clock::now();
        server.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(server.IsRunning());
        EXPECT_TRUE(idle.PeerClosed());
        EXPECT_TRUE(halfRequest.PeerClosed());
        EXPECT_TRUE(streaming.PeerClosed());
        EXPECT_EQ(server.RequestCount(), 1u); // the records outlive the server
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(FakeHttpServer, StartsAgainAfterStopAndRefusesDoubleStart)
{
    FakeHttpServer server(EchoBody);
    server.Start();
    EXPECT_THROW(server.Start(), std::runtime_error);
    server.Stop();
    // The second Stop returns at the FRunning check, as the destructor's call does after an
    // explicit Stop.
    server.Stop();
    server.Start();
    EXPECT_EQ(CurlPerform(server.BaseUrl() + "/").Code, CURLE_OK);
}

class FakeHttpServerTls : public ::testing::Test {
protected:
    void SetUp() override { WriteSelfSignedCertificate(Cert, Key); }

    // Dir has to be declared before Cert and Key, whose initializers use it: members are built in
    // order of declaration.
    TempDir Dir;
    QString Cert = Dir.file("cert.pem");
    QString Key = Dir.file("key.pem");
};

TEST_F(FakeHttpServerTls, ServesHttpsToClientTrustingTheCertificate)
{
    FakeHttpServer server(EchoBody);
    server.StartTls(Cert, Key);
    EXPECT_TRUE(server.BaseUrl().startsWith("https://127.0.0.1:"));
    const QByteArray ca = Cert.toLocal8Bit();
    const CurlReply reply = CurlPerform(server.BaseUrl() + "/secure", [&](CURL* curl) {
        // The self-signed certificate serves as its own authority; clearing CAPATH keeps a default
        // directory of authorities out of the check.
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "over tls");
    });
    EXPECT_EQ(reply.Code, CURLE_OK);
    EXPECT_EQ(reply.Body, "over tls");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(server.Requests().front().Tls);
}

TEST_F(FakeHttpServerTls, RefusedCertificateEndsOnlyThatConnection)
{
    FakeHttpServer server(EchoBody);
    server.StartTls(Cert, Key);
    // The system's trust store does not know the test certificate.
    const CurlReply refused = CurlPerform(server.BaseUrl() + "/");
    EXPECT_EQ(refused.Code, CURLE_PEER_FAILED_VERIFICATION);
    // A plain-text client on the TLS port is another failed handshake.
    RawClient plain(server.Port());
    ASSERT_TRUE(plain.Send("GET / HTTP/1.1\r\n\r\n"));
    // Serve counts the failure before it closes the socket, so once the close is seen the count
    // below includes this connection.
    EXPECT_TRUE(plain.PeerClosed());

    const QByteArray ca = Cert.toLocal8Bit();
    const CurlReply accepted = CurlPerform(server.BaseUrl() + "/", [&](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    });
    EXPECT_EQ(accepted.Code, CURLE_OK);
    // These are the curl call without the CA file and the plain-text client; the last call
    // completes its handshake and alone leaves a record.
    EXPECT_EQ(server.TlsHandshakeFailures(), 2);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(FakeHttpServerTls, StartTlsRejectsMissingOrMismatchedFiles)
{
    FakeHttpServer server;
    EXPECT_THROW(server.StartTls(Dir.file("none.pem"), Key), std::runtime_error);
    const QString otherCert = Dir.file("other.pem");
    WriteSelfSignedCertificate(otherCert, Dir.file("other-key.pem"));
    // Both files are valid on their own, but the certificate belongs to another key, so loading
    // the pair fails. StartTls loads both files before it calls Listen, so no socket was opened
    // and the server is not running.
    EXPECT_THROW(server.StartTls(otherCert, Key), std::runtime_error);
    EXPECT_FALSE(server.IsRunning());
}

} // namespace
} // namespace kx::test
