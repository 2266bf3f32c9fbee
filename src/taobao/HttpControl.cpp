/*
 * Turns files on disk into the parts of a multipart upload, labelling each with a content type
 * judged from its name alone, and builds the exception that carries a failed exchange's status and
 * reply body.
 */
#include "taobao/HttpControl.h"

#include <QFile>
#include <QFileInfo>

namespace kx::taobao {

QString ContentTypeForFileName(const QString& fileName)
{
    // Only the text after the last dot counts: "a.b.PNG" gives "png", while a name without a dot
    // gives an empty suffix and falls through to the default.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"bmp") return QStringLiteral("image/bmp");
    if (ext == u"gif") return QStringLiteral("image/gif");
    if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
    if (ext == u"png") return QStringLiteral("image/png");
    return QStringLiteral("application/octet-stream");
}

TParamFileItem* TParamFileItems::AddFile(const QString& fieldName, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QString name = QFileInfo(path).fileName();
    return Emplace(TParamFileItem{fieldName, name, ContentTypeForFileName(name), file.readAll()});
}

THttpError::THttpError(const QString& message, int statusCode, QByteArray body)
    : std::runtime_error(message.toStdString()), FStatusCode(statusCode), FBody(std::move(body))
{
}

} // namespace kx::taobao
