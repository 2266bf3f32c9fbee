// The program binds its zip library from its own dll/ folder at load time.

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString programDir()
{
    return qEnvironmentVariable("KX_PROGRAM_DIR");
}

// Copies the executable alone into `folder`.
QString copyProgram(const QString& folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Kaixun"));
    EXPECT_TRUE(QFile::copy(QDir(programDir()).filePath(QStringLiteral("Kaixun")), target));
    return target;
}

TEST(LibraryBinding, MissingLibraryStopsTheProgramBeforeItRuns)
{
    ASSERT_FALSE(programDir().isEmpty()) << "KX_PROGRAM_DIR is set by the test registration";
    kx::test::TempDir lonely;
    const QString exe = copyProgram(lonely.path());

    // A library in the working directory's dll/ folder must not be picked up.
    kx::test::TempDir cwd;
    QDir(cwd.path()).mkpath(QStringLiteral("dll"));
    ASSERT_TRUE(QFile::copy(QDir(programDir()).filePath(QStringLiteral("dll/libBoxlet.so")),
                            QDir(cwd.path()).filePath(QStringLiteral("dll/libBoxlet.so"))));

    QProcess p;
    p.setWorkingDirectory(cwd.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("libBoxlet.so"));
    // Nothing of the program ran: it would have written its settings checks or logs.
    EXPECT_FALSE(QFile::exists(QDir(lonely.path()).filePath(QStringLiteral("errorlog.txt"))));
}

} // namespace
