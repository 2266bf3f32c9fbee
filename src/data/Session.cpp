/*
 * Keeps the one shared Session and derives its path fields from the executable's path.
 */
#include "data/Session.h"

#include <QFileInfo>

namespace kx {

Session& session()
{
    static Session s;
    return s;
}

void computeFolders(const QString& executablePath)
{
    const QFileInfo exe(executablePath);
    Session& s = session();
    s.AppDir = exe.absolutePath() + QLatin1Char('/');
    s.TmpDir = s.AppDir + QStringLiteral("tmp");
    s.ReportDir = s.AppDir + QStringLiteral("ReportFr3");
    // Just the last suffix is dropped: "a.b.exe" gives "a.b.INI".
    s.settingsPath = s.AppDir + exe.completeBaseName() + QStringLiteral(".INI");
}

} // namespace kx
