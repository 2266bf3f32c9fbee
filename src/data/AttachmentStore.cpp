/*
 * Moves files in and out of the crm_blob table as zip archives. Both directions look the row up by
 * its triple through storedRow and pass the bytes through a tmp.zip in a scratch folder that lives
 * as long as the call. Loading zips the source, reads the archive into memory and posts it with a
 * row editor; saving writes the blob to disk and unzips it into the target folder. The overloads
 * without a connection forward to the others with the program's connection. Loading logs its
 * failures, while saving answers false and logs only a failed lookup.
 */
#include "data/AttachmentStore.h"

#include "data/CommonRoutines.h"
#include "db/RowEditor.h"
#include "data/Session.h"
#include "zip/Boxlet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace kx {
namespace {

// Should a triple have several rows, ORDER BY ID puts the lowest ID at row 0, the row that both
// loading and saving use.
const QString SelectByTriple = QStringLiteral(
    "SELECT * FROM crm_blob WHERE bLinkTableName = ? AND bLinkCode = ? AND bIsPhoto = ? ORDER BY ID");

bool makeFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

// A scratch folder of this call's own inside TmpDir, removed with
// everything in it when the call ends: program instances sharing the
// program folder never write over each other's archive.
std::unique_ptr<QTemporaryDir> scratchFolder()
{
    const QString tmp = session().TmpDir;
    if (!QDir(tmp).exists() && !makeFolder(tmp))
        return nullptr;
    // QTemporaryDir replaces the XXXXXX with random characters, which gives each call its own
    // folder.
    auto folder = std::make_unique<QTemporaryDir>(QDir(tmp).filePath(QStringLiteral("blob-XXXXXX")));
    // Callers test for null, so a folder that could not be created is reported the same way as a
    // missing TmpDir.
    return folder->isValid() ? std::move(folder) : nullptr;
}

// The stored row of the triple, as RunQuery reads it: a failing statement
// is logged under the routine and reads as no row.
db::ResultSet storedRow(db::Connection& connection, const QString& routine, const QString& linkName,
                        const QString& linkCode, const QString& photoFlag)
{
    try {
        return connection.query(SelectByTriple, {linkName, linkCode, photoFlag});
    } catch (const std::exception& e) {
        // The log puts the newest entry first, so the exception report ends up above the statement
        // it belongs to.
        WriteErrorLog(routine, SelectByTriple);
        LogException(routine, e);
        return {};
    }
}

} // namespace

bool LoadFileToBlob(db::Connection& connection, const QString& linkName, const QString& linkCode,
                    const QString& photoFlag, const QString& sourcePath, bool deleteSource)
{
    const QString routine = QStringLiteral("LoadFileToBlob");
    try {
        // The lookup only decides between editing and appending; nothing is written until the
        // archive has been built and read back.
        const db::ResultSet stored = storedRow(connection, routine, linkName, linkCode, photoFlag);

        const auto scratch = scratchFolder();
        if (!scratch)
            throw db::DbError(QStringLiteral("无法创建文件夹 %1").arg(session().TmpDir));
        const QString archive = scratch->filePath(QStringLiteral("tmp.zip"));
        // A missing or unreadable source must not be posted as if stored:
        // the row would name the new file over the old content.
        if (!zipFile(QFile::encodeName(sourcePath).constData(), QFile::encodeName(archive).constData(), nullptr))
            throw db::DbError(QStringLiteral("无法压缩文件 %1").arg(sourcePath));
        QFile zipped(archive);
        if (!zipped.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("无法读取压缩文件 %1").arg(archive));
        const QByteArray content = zipped.readAll();
        zipped.close();

        db::RowEditor row(connection, QStringLiteral("crm_blob"));
        if (!stored.isEmpty()) {
            // Editing by ID leaves the link columns as they are; only the file name, compression
            // style and content change.
            row.edit(stored.valueAt(0, QStringLiteral("ID")));
        } else {
            // A new row needs its triple, or later lookups would not find it.
            row.append();
            row.setValue(QStringLiteral("bLinkTableName"), linkName);
            row.setValue(QStringLiteral("bLinkCode"), linkCode);
            row.setValue(QStringLiteral("bIsPhoto"), photoFlag);
        }
        // Only the name without its folder is stored: "/a/b/logo.png" becomes "logo.png".
        // SaveBlobToFile builds the extracted path from it.
        row.setValue(QStringLiteral("bLinkFileName"), QFileInfo(sourcePath).fileName());
        row.setValue(QStringLiteral("bCompressStyle"), 1);
        row.setValue(QStringLiteral("bBlob"), content);
        row.post();

        // This comes after the post because any earlier failure jumps to the handler and leaves
        // the source in place. A failed deletion is ignored and the result stays true.
        if (deleteSource)
            ForceDeleteFile(sourcePath);
        return true;
    } catch (const std::exception& e) {
        LogException(routine, e);
        return false;
    }
}

bool LoadFileToBlob(const QString& linkName, const QString& linkCode, const QString& photoFlag,
                    const QString& sourcePath, bool deleteSource)
{
    try {
        // get() raises when the connection is closed, and that happens before the other overload's
        // own try block is entered, hence the handler here.
        return LoadFileToBlob(db::mainConnection().get(), linkName, linkCode, photoFlag, sourcePath, deleteSource);
    } catch (const std::exception& e) { // no connection
        LogException(QStringLiteral("LoadFileToBlob"), e);
        return false;
    }
}

bool SaveBlobToFile(db::Connection& connection, const QString& linkName, const QString& linkCode,
                    const QString& photoFlag, const QString& folder, QString* extractedPath)
{
    // Clearing first means that the caller finds an empty path after every false return.
    if (extractedPath)
        extractedPath->clear();
    try {
        const db::ResultSet rs = storedRow(connection, QStringLiteral("SaveBlobToFile"), linkName, linkCode, photoFlag);
        if (rs.isEmpty())
            return false;
        const QVariant blob = rs.valueAt(0, QStringLiteral("bBlob"));
        // A row whose content is null counts as having no attachment.
        if (db::value::isNull(blob))
            return false;

        const QString target = folder.isEmpty() ? session().TmpDir : folder;
        if (!QDir(target).exists() && !makeFolder(target))
            return false;
        // The stored name comes from the database: only its file part counts,
        // as the archive's entries are extracted by their base names too.
        const QString name = QFileInfo(db::value::toText(rs.valueAt(0, QStringLiteral("bLinkFileName")))).fileName();
        // With an empty name this path would be the folder itself, whose permissions
        // ForceDeleteFile would change; the check below prevents that.
        const QString result = QDir(target).filePath(name);
        if (!name.isEmpty() && QFileInfo::exists(result))
            ForceDeleteFile(result);

        const auto scratch = scratchFolder();
        if (!scratch)
            return false;
        const QString archive = scratch->filePath(QStringLiteral("tmp.zip"));
        QFile out(archive);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = db::value::toBytes(blob);
        // A short write counts as a failure, and unZip is then not called on the incomplete
        // archive.
        const bool written = out.write(bytes) == bytes.size();
        // Closing flushes the buffered bytes; unZip opens the archive by name and could otherwise
        // read a truncated file.
        out.close();
        const bool extracted =
            written && unZip(QFile::encodeName(archive).constData(), QFile::encodeName(target).constData(), nullptr);
        if (!extracted)
            return false;
        if (extractedPath)
            *extractedPath = result;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaveBlobToFile(const QString& linkName, const QString& linkCode, const QString& photoFlag,
                    const QString& folder, QString* extractedPath)
{
    // Cleared here as well, since the return for a closed connection comes before the other
    // overload is reached.
    if (extractedPath)
        extractedPath->clear();
    // Without this check get() would raise out of the routine, as there is no handler here; a
    // closed connection is a plain false and is not logged.
    if (!db::mainConnection().isOpen())
        return false;
    return SaveBlobToFile(db::mainConnection().get(), linkName, linkCode, photoFlag, folder, extractedPath);
}

} // namespace kx
