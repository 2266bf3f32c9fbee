/*
 * Runs a loopback HTTP or HTTPS server inside the test process. AcceptLoop takes connections on
 * one thread and gives each its own thread in Serve, which wraps the socket in a plain or TLS
 * transport; ServeRequests then reads, records and answers requests until the connection ends.
 * FMutex guards the state shared with the tests and is not held while a handler runs or a thread
 * is joined. Stop makes FWakeFd readable for good, so it has to wake, join and only then close the
 * descriptors.
 */
#include "fakes/FakeHttpServer.h"

#include "fakes/FakeHttpProtocol.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace kx::test {

namespace {

// A peer that hangs up must turn a write into an error, not kill the test
// process. SIGPIPE is raised on the writing thread, so blocking it on the
// server's own threads is enough and leaves the rest of the process alone.
void BlockSigPipeOnThisThread()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Reads errno as it stands, so it has to be called before close or any other call that can
// overwrite it.
std::runtime_error SystemError(const char* what)
{
    return std::runtime_error(std::string("FakeHttpServer: ") + what + ": " + std::strerror(errno));
}

std::runtime_error TlsError(const char* what)
{
    std::string text = std::string("FakeHttpServer: ") + what;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += std::string(": ") + buffer;
    }
    return std::runtime_error(text);
}

// Waits until `fd` is readable (or hung up); false when the wake
// descriptor fired first (Stop).
bool PollReadable(int fd, int wakeFd)
{
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The time-out of -1 rules out a return of 0, so anything but a positive value is a real
        // poll error and counts as a stop. When both descriptors are ready, stopping wins over
        // pending input.
        return ready > 0 && fds[0].revents == 0;
    }
}

} // namespace

// Used by the connection's own thread, which clears Fd, and by the accept loop and Stop, which
// join Thread. FConnections holds it by pointer, so the reference given to Serve stays valid while
// the vector grows or erases entries.
struct FakeHttpServer::Connection {
    int Fd = -1; // closed by its own thread, under the server's mutex
    int Id = 0;
    std::thread Thread;
    std::atomic<bool> Finished{false};
};

// Adds the stop signal to the byte stream. It borrows both descriptors and closes neither: Serve
// closes the socket, Stop the wake descriptor.
class FakeHttpServer::Transport : public FakeHttpTransport {
public:
    Transport(int fd, int wakeFd) : FFd(fd), FWakeFd(wakeFd) {}

    bool Stopping() const { return WaitForStop(0); }
    // Waits up to `ms` milliseconds for Stop; true once it began.
    bool WaitForStop(int ms) const
    {
        pollfd wake{FWakeFd, POLLIN, 0};
        for (;;) {
            const int ready = poll(&wake, 1, ms);
            if (ready < 0 && errno == EINTR)
                continue;
            return ready > 0;
        }
    }

protected:
    // Blocks until the socket has bytes (or hung up); false when stopping.
    bool WaitReadable() const { return PollReadable(FFd, FWakeFd); }

    int FFd;
    int FWakeFd;
};

class FakeHttpServer::PlainTransport final : public Transport {
public:
    using Transport::Transport;

    qsizetype Read(char* data, qsizetype size) override
    {
        if (!WaitReadable())
            return 0;
        for (;;) {
            const ssize_t got = recv(FFd, data, size_t(size), 0);
            if (got < 0 && errno == EINTR)
                continue;
            return got > 0 ? got : 0;
        }
    }

    bool WriteAll(const QByteArray& data) override
    {
        qsizetype done = 0;
        while (done < data.size()) {
            // send may take only part of the data: with 10 bytes and 4 taken, done becomes 4 and
            // the next call offers the remaining 6.
            const ssize_t sent = send(FFd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            done += sent;
        }
        return true;
    }
};

class FakeHttpServer::TlsTransport final : public Transport {
public:
    TlsTransport(int fd, int wakeFd, SSL_CTX* context) : Transport(fd, wakeFd), FSsl(SSL_new(context))
    {
        // SSL_set_fd attaches the socket without taking ownership, so SSL_free in the destructor
        // leaves it open for Serve to close.
        if (FSsl)
            SSL_set_fd(FSsl, fd);
    }
    ~TlsTransport() override
    {
        if (FSsl && FHealthy)
            SSL_shutdown(FSsl); // close_notify, without waiting for the peer's
        SSL_free(FSsl);
        ERR_clear_error();
    }

    bool Handshake()
    {
        // SSL_new may have returned null, which counts as a failed handshake. SSL_accept does its
        // own blocking reads and does not watch the wake descriptor; Stop ends it by shutting the
        // socket down.
        FHealthy = FSsl && SSL_accept(FSsl) == 1;
        ERR_clear_error();
        return FHealthy;
    }

    qsizetype Read(char* data, qsizetype size) override
    {
        // Decrypted bytes can wait inside the SSL object while the socket has nothing left to
        // read, and a poll would then block on data already here. With a 100-byte record and a
        // 40-byte read, SSL_pending is 60 and the next call skips the poll.
        if (!FHealthy || (SSL_pending(FSsl) == 0 && !WaitReadable()))
            return 0;
        const int got = SSL_read(FSsl, data, int(std::min<qsizetype>(size, 1 << 30)));
        if (got <= 0)
            Fail();
        return got > 0 ? got : 0;
    }

    bool WriteAll(const QByteArray& data) override
    {
        // Without partial writes enabled SSL_write sends everything or fails.
        if (!FHealthy)
            return false;
        if (!data.isEmpty() && SSL_write(FSsl, data.constData(), int(data.size())) <= 0)
            Fail();
        return FHealthy;
    }

private:
    void Fail()
    {
        FHealthy = false;
        ERR_clear_error();
    }

    SSL* FSsl;
    bool FHealthy = false;
};

class FakeHttpServer::Stream final : public FakeHttpStream {
public:
    explicit Stream(Transport& transport) : FTransport(transport) {}

    bool Write(const QByteArray& data) override
    {
        // Fails once Stop began, even if the client is still there, so a handler that loops on the
        // result of Write ends soon.
        if (FTransport.Stopping())
            return false;
        // An empty chunk would end the body early.
        return data.isEmpty() || FTransport.WriteAll(FakeHttpChunk(data));
    }
    bool WaitForStop(int ms) override { return FTransport.WaitForStop(ms); }

private:
    Transport& FTransport;
};

FakeHttpServer::FakeHttpServer(Handler handler) : FHandler(std::move(handler)) {}

FakeHttpServer::~FakeHttpServer()
{
    Stop();
}

void FakeHttpServer::Start()
{
    Listen(nullptr);
}

void FakeHttpServer::StartTls(const QString& certPemFile, const QString& keyPemFile)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        throw TlsError("SSL_CTX_new");
    if (SSL_CTX_use_certificate_chain_file(context, certPemFile.toLocal8Bit().constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, keyPemFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(context) != 1) {
        const std::runtime_error error = TlsError("certificate or key");
        SSL_CTX_free(context);
        throw error;
    }
    // Once Listen succeeds the server owns the context and Stop frees it. When Listen refuses
    // because the server already runs, this new context belongs to nobody else and is freed here.
    try {
        Listen(context);
    } catch (...) {
        SSL_CTX_free(context);
        throw;
    }
}

void FakeHttpServer::Listen(ssl_ctx_st* tlsContext)
{
    std::lock_guard lock(FMutex);
    if (FRunning)
        throw std::runtime_error("FakeHttpServer: already running");

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SystemError("socket");
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks a free port
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::runtime_error error = SystemError("listen");
        close(fd);
        throw error;
    }
    const int wakeFd = eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) {
        const std::runtime_error error = SystemError("eventfd");
        close(fd);
        throw error;
    }

    FListenFd = fd;
    FWakeFd = wakeFd;
    FTlsContext = tlsContext;
    FPort = ntohs(address.sin_port);
    // The counters start over with each run, and so do the connection ids, which begin at 1.
    // FRequests is left as it is: records of an earlier run stay until ClearRequests.
    FConnectionCount = 0;
    FTlsHandshakeFailures = 0;
    FMalformedRequests = 0;
    FRunning = true;
    // Started after the descriptors are set, because AcceptLoop reads them without the mutex.
    // Clients can connect even before the thread runs, as the listening socket already queues
    // them.
    FAcceptThread = std::thread(&FakeHttpServer::AcceptLoop, this);
}

void FakeHttpServer::Stop()
{
    {
        std::lock_guard lock(FMutex);
        if (!FRunning)
            return;
    }
    // The wake descriptor stays readable from now on: every poll of the
    // accept loop, the connections and the streams returns at once.
    const uint64_t one = 1;
    while (write(FWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // The accept thread goes first: after this join no connection can be added that the shutdown
    // loop below would miss.
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    {
        // A connection blocked inside a TLS record or a write is woken by
        // shutting its socket down.
        std::lock_guard lock(FMutex);
        // Serve closes Fd and sets it to -1 under the same mutex, so this cannot hit a descriptor
        // number that was closed and given out again.
        for (const auto& connection : FConnections)
            if (connection->Fd >= 0)
                shutdown(connection->Fd, SHUT_RDWR);
    }
    // Only after these joins is no connection thread left that polls the wake descriptor or uses
    // the TLS context, so both are released below.
    ReapFinished(true);

    std::lock_guard lock(FMutex);
    close(FListenFd);
    close(FWakeFd);
    SSL_CTX_free(FTlsContext);
    FListenFd = -1;
    FWakeFd = -1;
    FTlsContext = nullptr;
    FRunning = false;
    FRequestArrived.notify_all();
}

void FakeHttpServer::SetHandler(Handler handler)
{
    std::lock_guard lock(FMutex);
    FHandler = std::move(handler);
}

QString FakeHttpServer::BaseUrl() const
{
    std::lock_guard lock(FMutex);
    return QStringLiteral("%1://127.0.0.1:%2").arg(FTlsContext ? "https" : "http").arg(FPort);
}

void FakeHttpServer::ClearRequests()
{
    std::lock_guard lock(FMutex);
    FRequests.clear();
}

bool FakeHttpServer::WaitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock lock(FMutex);
    return FRequestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return FRequests.size() >= count; });
}

void FakeHttpServer::AcceptLoop()
{
    BlockSigPipeOnThisThread();
    for (;;) {
        if (!PollReadable(FListenFd, FWakeFd))
            return;
        const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue; // the client gave up before we took it, or we are out of descriptors
        // Joins connections that have ended, so threads do not pile up. It comes before the lock
        // below because it takes FMutex itself, which is not recursive.
        ReapFinished(false);
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        raw->Fd = fd;
        std::lock_guard lock(FMutex);
        raw->Id = ++FConnectionCount;
        // The new thread may end very quickly, but Serve needs FMutex to set Finished, so it
        // cannot count as done before Thread is assigned and the entry is stored.
        raw->Thread = std::thread([this, raw] { Serve(*raw); });
        FConnections.push_back(std::move(connection));
    }
}

// Moves the entries out under the mutex and joins them after releasing it: Serve locks the mutex
// at its end, so a join under it would deadlock. With `all` set it also takes connections still
// running and waits for them.
void FakeHttpServer::ReapFinished(bool all)
{
    std::vector<std::unique_ptr<Connection>> done;
    {
        std::lock_guard lock(FMutex);
        for (auto it = FConnections.begin(); it != FConnections.end();) {
            if (all || (*it)->Finished) {
                done.push_back(std::move(*it));
                it = FConnections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& connection : done)
        connection->Thread.join();
}

void FakeHttpServer::Serve(Connection& connection)
{
    BlockSigPipeOnThisThread();
    if (FTlsContext) {
        TlsTransport transport(connection.Fd, FWakeFd, FTlsContext);
        if (transport.Handshake()) {
            ServeRequests(transport, connection.Id, true);
        } else {
            std::lock_guard lock(FMutex);
            ++FTlsHandshakeFailures;
        }
    } else {
        PlainTransport transport(connection.Fd, FWakeFd);
        ServeRequests(transport, connection.Id, false);
    }
    std::lock_guard lock(FMutex);
    close(connection.Fd);
    connection.Fd = -1;
    connection.Finished = true;
}

void FakeHttpServer::ServeRequests(Transport& transport, int connectionId, bool tls)
{
    // One reader serves the whole connection, because its buffer can already hold the start of the
    // next request when a client sends several at once.
    FakeHttpRequestReader reader(transport);
    for (;;) {
        FakeHttpRequest request;
        const FakeHttpRequestReader::Result result = reader.Next(request);
        if (result == FakeHttpRequestReader::Result::Malformed) {
            {
                std::lock_guard lock(FMutex);
                ++FMalformedRequests;
            }
            const FakeHttpResponse refusal =
                FakeHttpResponse::Make(reader.ErrorStatus(), "text/plain", reader.ErrorText());
            transport.WriteAll(FakeHttpResponseHead(refusal, refusal.Body.size(), false, "HTTP/1.1") + refusal.Body);
            return;
        }
        if (result != FakeHttpRequestReader::Result::Request)
            return;

        request.Tls = tls;
        request.ConnectionId = connectionId;
        {
            std::lock_guard lock(FMutex);
            // Recorded before the handler runs, so the handler itself and a client that holds the
            // reply find the request in Requests().
            FRequests.push_back(request);
        }
        FRequestArrived.notify_all();

        FakeHttpResponse response = Answer(request);
        const bool keepAlive = FakeHttpKeepAlive(request, response);
        if (response.Stream) {
            // A length of -1 selects chunked coding: the size is unknown until the Stream function
            // returns, and the empty chunk then marks the end.
            if (!transport.WriteAll(FakeHttpResponseHead(response, -1, keepAlive, request.Version)))
                return;
            Stream stream(transport);
            response.Stream(stream);
            if (!transport.WriteAll(FakeHttpChunk({})))
                return;
        } else {
            // A reply to HEAD states the length the body would have but leaves the body out, or
            // the client would take it for the start of the next reply.
            const bool withBody = request.Method != "HEAD";
            if (!transport.WriteAll(FakeHttpResponseHead(response, response.Body.size(), keepAlive, request.Version)
                                    + (withBody ? response.Body : QByteArray())))
                return;
        }
        if (!keepAlive)
            return;
    }
}

FakeHttpResponse FakeHttpServer::Answer(const FakeHttpRequest& request)
{
    Handler handler;
    {
        std::lock_guard lock(FMutex);
        // The copy lets the handler run without the mutex. Several connections can then be
        // answered at once, and a handler may call Requests() or SetHandler on this server without
        // a deadlock.
        handler = FHandler;
    }
    if (!handler)
        return FakeHttpResponse::Make(404, "text/plain", "no handler");
    // A failing handler is the test's fault; answering 500 with its text
    // shows it in the client's reply instead of killing the server thread.
    try {
        return handler(request);
    } catch (const std::exception& error) {
        return FakeHttpResponse::Make(500, "text/plain", error.what());
    } catch (...) {
        return FakeHttpResponse::Make(500, "text/plain", "handler failed");
    }
}

} // namespace kx::test
