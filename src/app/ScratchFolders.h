#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>

namespace kx::app {

// Deletes everything inside `folder`: files, links and subfolders with
// their content; the folder itself stays. A missing folder is nothing to
// do. Links are removed, never followed, so a link cannot lead the
// deletion outside the folder; a folder that is itself a link is left alone. Carries on past anything it cannot delete
// and returns false when something was left behind. Entries directly in
// `folder` for which `keep` is true stay.
bool EmptyFolder(const QString& folder, const std::function<bool(const QFileInfo&)>& keep = {});

// The scratch folders the main window empties at every start:
// AppDir + "temp" and AppDir + "tmp". The timed backups in "tmp" (files
// named by their day, "yyyy-MM-dd") are backups, not scratch, and stay.
// False when either kept something else.
bool EmptyScratchFolders(const QString& appDir);

} // namespace kx::app
