/*
 * Gives tests two ways to talk to a server: RawClient exchanges bytes over a loopback TCP socket,
 * and CurlPerform runs one libcurl transfer and collects its body. Reading in RawClient goes
 * through Fill, which appends to FBuffer. ReadUntil waits for a marker there, and ReadResponse
 * cuts one response off the front, so surplus bytes stay for the next call. FEof, once set, stays
 * set and stops further reading.
 */
#include "FakeTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kx::test {

RawClient::RawClient(uint16_t port)
{
    FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A failed connection leaves FFd at -1, which Connected, Fill and the destructor test for.
    if (FFd >= 0 && connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(FFd);
        FFd = -1;
    }
}

RawClient::~RawClient()
{
    if (FFd >= 0)
        close(FFd);
}

bool RawClient::Send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; without it SIGPIPE would by default end the test
        // process.
        const ssize_t sent = send(FFd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

// Waits for one piece of data. False means a timeout, an error or the end of the stream; FEof
// tells an ended stream or a failed recv from a mere timeout.
bool RawClient::Fill(int timeoutMs)
{
    if (FEof || FFd < 0)
        return false;
    pollfd fd{FFd, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0)
        return false;
    char data[8192];
    const ssize_t got = recv(FFd, data, sizeof data, 0);
    if (got <= 0) {
        FEof = true;
        return false;
    }
    FBuffer.append(data, got);
    return true;
}

bool RawClient::ReadUntil(const QByteArray& marker, int timeoutMs)
{
    // The limit covers the whole wait: each Fill gets only the time still left, so a slow trickle
    // of bytes does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!FBuffer.contains(marker)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                               - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Fill(int(left.count())))
            return false;
    }
    return true;
}

RawResponse RawClient::ReadResponse(int timeoutMs, bool headOnly)
{
    RawResponse response;
    if (!ReadUntil("\r\n\r\n", timeoutMs))
        return response;
    const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n") + 4;
    QByteArray head = FBuffer.left(headEnd);
    FBuffer.remove(0, headEnd);
    const QByteArray lower = head.toLower();

    QByteArray body;
    if (headOnly) {
    } else if (lower.contains("transfer-encoding: chunked")) {
        // Good enough for the fake's own replies: the body ends at the last chunk.
        if (!ReadUntil("0\r\n\r\n", timeoutMs))
            return response;
        // The five bytes are the last chunk and its blank line. The body is not decoded, so the
        // chunk sizes stay in it.
        const qsizetype end = FBuffer.indexOf("0\r\n\r\n") + 5;
        body = FBuffer.left(end);
        FBuffer.remove(0, end);
    } else if (const qsizetype at = lower.indexOf("content-length:"); at >= 0) {
        const qsizetype lineEnd = lower.indexOf("\r\n", at);
        const qsizetype length = lower.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (FBuffer.size() < length && std::chrono::steady_clock::now() < deadline)
            if (!Fill(timeoutMs))
                return response;
        if (FBuffer.size() < length)
            return response;
        body = FBuffer.left(length);
        FBuffer.remove(0, length);
    }
    // In "HTTP/1.1 200 OK" the code starts at offset 9. It is filled in only now, so the early
    // returns above leave Status at 0.
    response.Status = head.mid(9, 3).toInt();
    response.Head = head;
    response.Body = body;
    return response;
}

bool RawClient::PeerClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!FEof) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                               - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        Fill(int(left.count()));
    }
    return true;
}

namespace {

// libcurl may deliver a body in several calls; returning anything but the size offered would abort
// the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

CurlReply CurlPerform(const QString& url, const std::function<void(CURL*)>& configure)
{
    CurlReply reply;
    CURL* curl = curl_easy_init();
    if (!curl)
        return reply;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.Body);
    // Runs after the defaults are set, so a caller can replace them, for example the 10-second
    // timeout.
    if (configure)
        configure(curl);
    reply.Code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
    curl_easy_cleanup(curl);
    return reply;
}

} // namespace kx::test
