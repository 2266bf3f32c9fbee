#include "data/AttachmentStore.h"

#include "data/CommonRoutines.h"
#include "data/RowEditor.h"
#include "data/Session.h"
#include "zip/Boxlet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx {
namespace {

const QString SelectByTriple = QStringLiteral(
    "SELECT * FROM crm_blob WHERE bLinkTableName = ? AND bLinkCode = ? AND bIsPhoto = ? ORDER BY ID");

bool makeFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

} // namespace

bool LoadFileToBlob(const QString& linkName, const QString& linkCode, const QString& photoFlag,
                    const QString& sourcePath, bool deleteSource)
{
    const QString routine = QStringLiteral("LoadFileToBlob");
    const QString archive = session().TmpZipPath;
    try {
        db::Query query;
        RunQuery(routine, query, SelectByTriple, true, {linkName, linkCode, photoFlag});

        if (!QDir(session().TmpDir).exists() && !makeFolder(session().TmpDir))
            throw db::DbError(QStringLiteral("无法创建文件夹 %1").arg(session().TmpDir));
        // A missing or unreadable source must not be posted as if stored:
        // the row would name the new file over the old content.
        if (!zipFile(QFile::encodeName(sourcePath).constData(), QFile::encodeName(archive).constData(), nullptr))
            throw db::DbError(QStringLiteral("无法压缩文件 %1").arg(sourcePath));
        QFile zipped(archive);
        if (!zipped.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("无法读取压缩文件 %1").arg(archive));
        const QByteArray content = zipped.readAll();
        zipped.close();

        db::RowEditor row(db::mainConnection().get(), QStringLiteral("crm_blob"));
        if (query.active() && !query.result().isEmpty()) {
            row.edit(query.result().valueAt(0, QStringLiteral("ID")));
        } else {
            row.append();
            row.setValue(QStringLiteral("bLinkTableName"), linkName);
            row.setValue(QStringLiteral("bLinkCode"), linkCode);
            row.setValue(QStringLiteral("bIsPhoto"), photoFlag);
        }
        row.setValue(QStringLiteral("bLinkFileName"), QFileInfo(sourcePath).fileName());
        row.setValue(QStringLiteral("bCompressStyle"), 1);
        row.setValue(QStringLiteral("bBlob"), content);
        row.post();

        if (deleteSource)
            ForceDeleteFile(sourcePath);
        QFile::remove(archive);
        return true;
    } catch (const std::exception& e) {
        QFile::remove(archive);
        LogException(routine, e);
        return false;
    }
}

bool SaveBlobToFile(const QString& linkName, const QString& linkCode, const QString& photoFlag,
                    const QString& folder, QString* extractedPath)
{
    if (extractedPath)
        extractedPath->clear();
    const QString archive = session().TmpZipPath;
    try {
        db::Query query;
        RunQuery(QStringLiteral("SaveBlobToFile"), query, SelectByTriple, true, {linkName, linkCode, photoFlag});
        if (!query.active() || query.result().isEmpty())
            return false;
        const db::ResultSet& rs = query.result();
        const QVariant blob = rs.valueAt(0, QStringLiteral("bBlob"));
        if (db::value::isNull(blob))
            return false;

        const QString target = folder.isEmpty() ? session().TmpDir : folder;
        if (!QDir(target).exists() && !makeFolder(target))
            return false;
        // The stored name comes from the database: only its file part counts,
        // as the archive's entries are extracted by their base names too.
        const QString name = QFileInfo(db::value::toText(rs.valueAt(0, QStringLiteral("bLinkFileName")))).fileName();
        const QString result = QDir(target).filePath(name);
        if (!name.isEmpty() && QFileInfo::exists(result))
            ForceDeleteFile(result);

        if (!QDir(session().TmpDir).exists() && !makeFolder(session().TmpDir))
            return false;
        QFile out(archive);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = db::value::toBytes(blob);
        const bool written = out.write(bytes) == bytes.size();
        out.close();
        const bool extracted =
            written && unZip(QFile::encodeName(archive).constData(), QFile::encodeName(target).constData(), nullptr);
        QFile::remove(archive);
        if (!extracted)
            return false;
        if (extractedPath)
            *extractedPath = result;
        return true;
    } catch (const std::exception&) {
        QFile::remove(archive);
        return false;
    }
}

} // namespace kx
