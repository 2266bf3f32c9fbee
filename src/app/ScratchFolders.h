#pragma once

#include <QString>

namespace kx::app {

// Deletes everything inside `folder`: files, links and subfolders with
// their content; the folder itself stays. A missing folder is nothing to
// do. Links are removed, never followed, so a link cannot lead the
// deletion outside the folder; a folder that is itself a link is left alone. Carries on past anything it cannot delete
// and returns false when something was left behind.
bool EmptyFolder(const QString& folder);

// The scratch folders the main window empties at every start:
// AppDir + "temp" and AppDir + "tmp". False when either kept something.
bool EmptyScratchFolders(const QString& appDir);

} // namespace kx::app
