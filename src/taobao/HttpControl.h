#pragma once

#include "taobao/WorkThreadList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <stdexcept>

namespace kx::taobao {

// One file of a multipart POST (the image upload).
struct TParamFileItem {
    QString FieldName;   // form field, "image" for the image upload
    QString FileName;    // without its folder
    QString ContentType;
    QByteArray Data;
};

// By the file name's extension, case-insensitively; anything unknown is
// "application/octet-stream".
QString ContentTypeForFileName(const QString& fileName);

class TParamFileItems : public TWorkThreadList<TParamFileItem> {
public:
    using TWorkThreadList<TParamFileItem>::Add;
    // Reads the file at `path` into a new item; null (nothing added) when it
    // cannot be read.
    TParamFileItem* AddFile(const QString& fieldName, const QString& path);
};

// A failed HTTP exchange: no connection, a TLS refusal, or a reply status of
// 400 and above (then StatusCode() is that status and Body() the reply).
class THttpError : public std::runtime_error {
public:
    explicit THttpError(const QString& message, int statusCode = 0, QByteArray body = {});

    int StatusCode() const { return FStatusCode; }
    const QByteArray& Body() const { return FBody; }

private:
    int FStatusCode;
    QByteArray FBody;
};

// Sends the platform calls. One exchange at a time: callers hold Lock() for
// the whole request. Failures throw THttpError.
class THttpControl {
public:
    THttpControl() = default;
    virtual ~THttpControl() = default;
    THttpControl(const THttpControl&) = delete;
    THttpControl& operator=(const THttpControl&) = delete;

    std::mutex& Lock() { return FLock; }

    // `tag` names the call (the API method) for the reply dump.
    virtual void HttpGet(const QString& address, const QString& tag, QString& response) = 0;
    // Every parameter travels in `address`; `files` become a multipart body.
    virtual void HttpPost(const QString& address, QString& response, const QString& tag,
                          const TParamFileItems& files) = 0;

private:
    std::mutex FLock;
};

// The long-lived POST of the notice stream; the network layer implements it.
class TBaseKeepAliveHttpControl {
public:
    // The status line as received; clear `continueRecvHeaders` to stop.
    using TResponseCodeHandler = std::function<void(const QString& responseCode, bool& continueRecvHeaders)>;
    // Every header line and last the empty line, each with its line end.
    using TResponseHeadersHandler = std::function<void(const QStringList& headers, bool& continueRecvContent)>;
    // One received piece of the stream.
    using TResponseContentHandler =
        std::function<void(const QString& content, bool& continueRecvContent, bool& needReconnect)>;

    TBaseKeepAliveHttpControl() = default;
    virtual ~TBaseKeepAliveHttpControl() = default;
    TBaseKeepAliveHttpControl(const TBaseKeepAliveHttpControl&) = delete;
    TBaseKeepAliveHttpControl& operator=(const TBaseKeepAliveHttpControl&) = delete;

    std::mutex& Lock() { return FLock; }

    virtual TResponseCodeHandler OnKeepAlivePostResponseCode() const = 0;
    virtual void SetOnKeepAlivePostResponseCode(TResponseCodeHandler handler) = 0;
    virtual TResponseContentHandler OnKeepAlivePostResponseContent() const = 0;
    virtual TResponseHeadersHandler OnKeepAlivePostResponseHeaders() const = 0;
    virtual void SetOnKeepAlivePostResponseContent(TResponseContentHandler handler) = 0;
    virtual void SetOnKeepAlivePostResponseHeaders(TResponseHeadersHandler handler) = 0;

    virtual void Disconnect() = 0;
    // One whole exchange; `needReconnect` comes back true when the caller
    // should call again.
    virtual void KeepAlivePost(const QString& address, bool& needReconnect) = 0;

private:
    std::mutex FLock;
};

} // namespace kx::taobao
