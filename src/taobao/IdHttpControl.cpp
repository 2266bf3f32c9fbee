#include "taobao/IdHttpControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <curl/curl.h>

#include <mutex>

namespace kx::taobao {

namespace {

// No read time-out (the platform may take long over a big reply), but a
// host that never answers the connection should not hang the caller.
constexpr long kConnectTimeoutSeconds = 30;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendReply(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

struct SListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using SList = std::unique_ptr<curl_slist, SListDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

void addHeader(SList& list, const QString& header)
{
    curl_slist* grown = curl_slist_append(list.get(), header.toUtf8().constData());
    if (!grown) throw THttpError(QStringLiteral("out of memory"));
    (void)list.release();
    list.reset(grown);
}

// One part per file, in list order.
Mime buildMultipart(CURL* curl, const TParamFileItems& files)
{
    Mime mime(curl_mime_init(curl));
    if (!mime) throw THttpError(QStringLiteral("out of memory"));
    for (const TParamFileItem* file : files) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (!part || curl_mime_name(part, file->FieldName.toUtf8().constData()) != CURLE_OK ||
            curl_mime_filename(part, file->FileName.toUtf8().constData()) != CURLE_OK ||
            curl_mime_type(part, file->ContentType.toUtf8().constData()) != CURLE_OK ||
            curl_mime_data(part, file->Data.constData(), size_t(file->Data.size())) != CURLE_OK)
            throw THttpError(QStringLiteral("out of memory"));
    }
    return mime;
}

} // namespace

struct TIdHttpControl::Handle {
    CURL* curl = nullptr;
    ~Handle()
    {
        if (curl) curl_easy_cleanup(curl);
    }
};

TIdHttpControl::TIdHttpControl() : FHandle(std::make_unique<Handle>())
{
    initCurlOnce();
    FHandle->curl = curl_easy_init();
    if (!FHandle->curl) throw THttpError(QStringLiteral("cannot create the HTTP client"));
    // What every exchange of this control shares.
    CURL* curl = FHandle->curl;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // An empty proxy also overrides the proxy environment variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Cookie engine on, in memory only.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
}

TIdHttpControl::~TIdHttpControl() = default;

void TIdHttpControl::SetCaFile(const QString& path)
{
    if (path.isEmpty()) return;
    FCaFile = path;
    // Exactly these anchors: the system's certificate folder is left out.
    curl_easy_setopt(FHandle->curl, CURLOPT_CAINFO, path.toUtf8().constData());
    curl_easy_setopt(FHandle->curl, CURLOPT_CAPATH, nullptr);
}

void TIdHttpControl::HttpGet(const QString& address, const QString& tag, QString& response)
{
    const QByteArray reply = Perform(address, nullptr);
    Dump(tag, reply);
    response = QString::fromUtf8(reply);
}

void TIdHttpControl::HttpPost(const QString& address, QString& response, const QString& tag,
                              const TParamFileItems& files)
{
    const QByteArray reply = Perform(address, &files);
    Dump(tag, reply);
    response = QString::fromUtf8(reply);
}

// `files` null: a GET; otherwise a POST, multipart when there are files.
// Error texts never contain the address: it carries the session key.
QByteArray TIdHttpControl::Perform(const QString& address, const TParamFileItems* files)
{
    CURL* curl = FHandle->curl;
    SList headers;
    Mime mime;
    addHeader(headers, QStringLiteral("Accept: ") + kAccept);
    if (files) {
        // Without this a body would wait for "100 Continue" first.
        addHeader(headers, QStringLiteral("Expect:"));
        if (files->IsEmpty())
            addHeader(headers, QStringLiteral("Content-Type: ") + kFormContentType);
        else
            mime = buildMultipart(curl, *files);
    }

    QByteArray reply;
    char errorText[CURL_ERROR_SIZE] = {};
    // After each exchange the options that point into this call's buffers
    // are cleared, so the handle keeps nothing dangling. (curl_easy_reset
    // would be simpler, but libcurl 7.88 leaks the cookie-file setting on
    // every reset, and clearing that setting throws the cookies away.)
    struct ClearAfter {
        CURL* curl;
        ~ClearAfter()
        {
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
    } clearAfter{curl}; // declared last: runs before the buffers above die

    curl_easy_setopt(curl, CURLOPT_URL, address.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (mime) {
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    } else if (files) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        const QString detail =
            QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        throw THttpError(QStringLiteral("HTTP request failed: ") + detail);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        throw THttpError(QStringLiteral("HTTP status %1").arg(status), int(status), reply);
    return reply;
}

QString TIdHttpControl::DumpFolder() const
{
    return FDumpFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/temp") : FDumpFolder;
}

// A second reply of the same call within one second gets "-2", "-3"... before
// ".txt" rather than replacing the first. A dump that cannot be written is
// skipped: it is a diagnostic copy and the call itself succeeded.
void TIdHttpControl::Dump(const QString& tag, const QByteArray& reply) const
{
    if (tag == kUndumpedTag) return;
    const QString folder = DumpFolder();
    if (!QDir().mkpath(folder)) return;
    const QDateTime now = FClock ? FClock() : QDateTime::currentDateTime();
    const QString stem = QDir(folder).filePath(tag + u'-' + now.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")));
    for (int n = 1; n < 1000; ++n) {
        QFile file(n == 1 ? stem + QStringLiteral(".txt") : stem + QStringLiteral("-%1.txt").arg(n));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.write(reply);
            return;
        }
        if (!file.exists()) return;
    }
}

} // namespace kx::taobao
