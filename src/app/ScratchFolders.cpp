/*
 * Empties folders without following links, and applies that to the program's two scratch folders.
 * A failed deletion does not stop the work; it only turns the result false.
 */
#include "app/ScratchFolders.h"

#include "data/CommonRoutines.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx::app {

bool EmptyFolder(const QString& folder, const std::function<bool(const QFileInfo&)>& keep)
{
    const QFileInfo info(folder);
    // For a missing folder, a link or a plain file nothing is deleted, and that counts as success.
    if (!info.exists() || info.isSymLink() || !info.isDir())
        return true;
    QDir dir(folder);
    bool allGone = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // An empty keep must not be called, as that would throw. Kept entries do not make the
        // result false.
        if (keep && keep(entry))
            continue;
        if (entry.isSymLink()) {
            QFile::remove(path); // the link itself, never what it points at
        } else if (entry.isDir()) {
            // keep is not passed down, so it protects direct entries only. The result can be
            // ignored: rmdir fails on a folder that is not empty, and the check below then finds
            // it.
            EmptyFolder(path);
            dir.rmdir(entry.fileName());
        } else {
            ForceDeleteFile(path); // read-only files go too
        }
        // exists() follows links and is false for a dangling one, hence the extra isSymLink().
        const QFileInfo after(path);
        if (after.exists() || after.isSymLink())
            allGone = false;
    }
    return allGone;
}

bool EmptyScratchFolders(const QString& appDir)
{
    const auto isTimedBackup = [](const QFileInfo& entry) {
        return !entry.isSymLink() && entry.isFile() &&
               QDate::fromString(entry.fileName(), QStringLiteral("yyyy-MM-dd")).isValid();
    };
    // Both calls run before the results are combined; a direct && would skip "tmp" whenever "temp"
    // failed.
    const bool temp = EmptyFolder(appDir + QStringLiteral("temp"));
    const bool tmp = EmptyFolder(appDir + QStringLiteral("tmp"), isTimedBackup);
    return temp && tmp;
}

} // namespace kx::app
