// "Kaixun --backup / --restore" run as its own process on a program folder
// of its own, on both kinds: its exit code tells the outcome, and a round
// trip gives back every row.

#include "BackupSupport.h"

#include "data/Crypt.h"
#include "data/IniFile.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Starts the real executable as a child process and judges it from outside, by exit code, output
// streams and table dumps taken through the test's own connections. SetUp builds a program folder
// with the executable, its library folder and settings that name the test's database, then fills
// the rows and closes its connection. The tests go through run() for the program and compare
// dump() before and after where rows matter. The settings file tells the child which database to
// open, so editing it changes the login the program uses.
class BackupCommandTest : public DbTest {
protected:
    FreshDatabase::Content content() const override { return FreshDatabase::Content::SchemaAndReservedRows; }

    void SetUp() override
    {
        DbTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves that function only, so this one has to
        // look for it before it uses the database.
        if (HasFatalFailure())
            return;
        // The program finds its settings beside its executable: a copy of
        // it in a folder of the test's own, with the real library folder.
        const QFileInfo program(QStringLiteral(KX_KAIXUN_EXECUTABLE));
        // The executable must be a real copy: through a link it could be resolved to its original
        // folder, and the settings there would be read. For the libraries a link is enough.
        ASSERT_TRUE(QFile::copy(program.absoluteFilePath(), programDir_.file(QStringLiteral("Kaixun"))));
        ASSERT_TRUE(QFile::link(program.absolutePath() + QStringLiteral("/dll"), programDir_.file(QStringLiteral("dll"))));
        writeDatabaseSettings(programDir_.file(QStringLiteral("Kaixun.INI")), database());
        fillBackupRows(conn());
        // The child process opens the database itself; a connection left open here could stand in
        // the way of a restore.
        conn().close();
    }

    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    // Runs the copied program to its end. With an empty passwordVariable the child has no
    // KX_BACKUP_PASSWORD at all, rather than one with an empty value.
    Run run(const QStringList& arguments, const QString& passwordVariable = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The display variables go so that the commands have to work without a screen, the
        // password variable so that one set in the tester's shell cannot decide a result.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("KX_BACKUP_PASSWORD"));
        if (!passwordVariable.isEmpty())
            env.insert(QStringLiteral("KX_BACKUP_PASSWORD"), passwordVariable);
        process.setProcessEnvironment(env);
        process.start(programDir_.file(QStringLiteral("Kaixun")), arguments);
        // Waits up to two minutes; a program that could not be started makes this false as well.
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The connection is a temporary that closes with the statement, so none is open while the
    // child runs.
    QStringList dump() { return dumpTables(*db::openConnection(database().params())); }

    TempDir programDir_;
    TempDir files_;
};

TEST_P(BackupCommandTest, ExitCodesTellTheOutcome)
{
    const QString missing = files_.file(QStringLiteral("missing.bak"));
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* says; // on standard output for 0, on standard error otherwise
    };
    // The third case checks that an option is not taken for the file name. A wrong command line
    // gives 2, while the last case, well formed but failing in its work, gives 1.
    const Case cases[] = {
        {{"--help"}, 0, "KX_BACKUP_PASSWORD"},
        {{"--backup"}, 2, "--backup 需要文件名"},
        {{"--backup", "--password", "x"}, 2, "需要文件名"},
        {{"--backup", "a.bak", "--restore", "b.bak"}, 2, "只能给出一个"},
        {{"--restore", "a.bak", "--bogus"}, 2, "--bogus"},
        {{"--restore", missing}, 1, "备份文件不存在"},
    };
    const QStringList before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Run r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? r.out : r.err).contains(QString::fromUtf8(c.says)))
            << r.out.toStdString() << r.err.toStdString();
    }
    // Neither a refused command line nor the failed restore may have touched a row.
    EXPECT_EQ(dump(), before);
}

TEST_P(BackupCommandTest, RoundTripWithThePasswordFromEitherPlace)
{
    const QString file = files_.file(QStringLiteral("kaixun.bak"));
    const QStringList before = dump();
    Run r = run({QStringLiteral("--backup"), file}, QStringLiteral("环境密码"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("数据库备份成功!"))) << r.out.toStdString();

    changeBackupRows(*db::openConnection(database().params()));
    const QStringList changed = dump();
    // Both places give a password and the right one is in the environment, so the refusal shows
    // that the option wins.
    r = run({QStringLiteral("--restore"), file, QStringLiteral("--password"), QStringLiteral("wrong")},
            QStringLiteral("环境密码"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("备份密码不正确"))) << r.err.toStdString();
    EXPECT_EQ(dump(), changed);

    // This time run() has removed the variable, so the password can come only from the option.
    r = run({QStringLiteral("--restore"), file, QStringLiteral("--password"), QStringLiteral("环境密码")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("数据库恢复成功!"))) << r.out.toStdString();
    EXPECT_EQ(dump(), before);
}

// The server kind: a login that is not the server's administrator is refused.
TEST_P(BackupCommandTest, ServerNeedsTheAdministrator)
{
    if (kind() != db::Kind::Server)
        GTEST_SKIP() << "server logins only";
    const QString role = database().params().database + QStringLiteral("_clerk");
    auto admin = db::openConnection(database().params());
    admin->execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(admin->dialect().quoteIdentifier(role)));
    // Only the user name in the settings changes. It is stored enciphered, so it has to pass
    // through CryptText.
    IniWriteString(programDir_.file(QStringLiteral("Kaixun.INI")), QStringLiteral("Database"),
                   QStringLiteral("userName"), CryptText(role, Encipher));
    const QString file = files_.file(QStringLiteral("kaixun.bak"));
    const Run r = run({QStringLiteral("--backup"), file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("管理员"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // Roles belong to the whole server, not to one database, so this one would outlive the test's
    // database.
    admin->execute(QStringLiteral("DROP ROLE %1").arg(admin->dialect().quoteIdentifier(role)));
}

KX_INSTANTIATE_BOTH_KINDS(BackupCommandTest);

} // namespace
} // namespace kx::test
