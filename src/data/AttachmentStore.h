#pragma once

#include <QString>

namespace kx::db {
class Connection;
}

namespace kx {

// Files that belong to records (pictures, the blank waybill template,
// program copies) are kept zipped in crm_blob, one row per (link name,
// link code, photo flag).

// Each routine works on the connection it is given; without one, on the
// program's connection.

// Zips `sourcePath` and stores it under the triple, replacing what was
// stored there. Deletes the source afterwards when `deleteSource` is true.
// Failures are logged under "LoadFileToBlob" and reported as false.
bool LoadFileToBlob(db::Connection& connection, const QString& linkName, const QString& linkCode,
                    const QString& photoFlag, const QString& sourcePath, bool deleteSource);
bool LoadFileToBlob(const QString& linkName, const QString& linkCode, const QString& photoFlag,
                    const QString& sourcePath, bool deleteSource);

// Extracts the attachment stored under the triple into `folder` (TmpDir
// when empty; created when missing). True when a file was extracted;
// `extractedPath` then names folder + "/" + the stored file name.
bool SaveBlobToFile(db::Connection& connection, const QString& linkName, const QString& linkCode,
                    const QString& photoFlag, const QString& folder, QString* extractedPath = nullptr);
bool SaveBlobToFile(const QString& linkName, const QString& linkCode, const QString& photoFlag,
                    const QString& folder, QString* extractedPath = nullptr);

} // namespace kx
