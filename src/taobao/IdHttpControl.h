#pragma once

#include "taobao/HttpControl.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kx::taobao {

// The HTTP control of the ordinary platform calls, over one reused libcurl
// handle (so connections and cookies carry over between calls). Certificate
// chain and host name are always verified. Each reply is also saved raw to
// "<dump folder>/<tag>-YYYY-MM-DD-HH-MM-SS.txt", except the session
// refresh's, which carries secrets.
class TIdHttpControl : public THttpControl {
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString kUserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
    static inline const QString kAccept = QStringLiteral("text/html, */*");
    static inline const QString kFormContentType = QStringLiteral("application/x-www-form-urlencoded");
    static inline const QString kUndumpedTag = QStringLiteral("taobao.refresh.sessionkey");

    TIdHttpControl();
    ~TIdHttpControl() override;

    void HttpGet(const QString& address, const QString& tag, QString& response) override;
    void HttpPost(const QString& address, QString& response, const QString& tag,
                  const TParamFileItems& files) override;

    // The only trusted certificates (PEM), for tests. Without it the
    // system store is used; once set, a control keeps its file (an empty
    // path changes nothing).
    void SetCaFile(const QString& path);
    // Where replies are dumped; empty means the program folder's "temp".
    void SetDumpFolder(const QString& folder) { FDumpFolder = folder; }
    QString DumpFolder() const;
    // The time in the dump names; tests set a fixed one.
    void SetClock(Clock clock) { FClock = std::move(clock); }

private:
    struct Handle;

    QByteArray Perform(const QString& address, const TParamFileItems* files);
    void Dump(const QString& tag, const QByteArray& reply) const;

    std::unique_ptr<Handle> FHandle;
    QString FCaFile;
    QString FDumpFolder;
    Clock FClock;
};

} // namespace kx::taobao
