// The upgrade program `update` on a copied program folder: the newest stored
// build replaces Kaixun only when it is a whole program for this machine
// that reports the version it was stored as.

#include "UpdateCommand.h"

#include "data/AttachmentStore.h"
#include "data/Session.h"
#include "db/RowEditor.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

using namespace kx;

namespace {

// Both store() and storeRaw() file their rows under this link name, so a hand-made row is looked
// up like an uploaded one.
const QString Link = QStringLiteral("CRM_VERSION");

// A file that cannot be opened gives the same empty array as an empty file. Comparing two results
// therefore proves something only when one side is known to hold bytes, which is why SetUp()
// asserts that original_ is not empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT needs a void function and leaves just this helper, so the calling test goes on after
// a failed open. Writing over an existing file keeps its permissions.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Each test gets its own copy of the program folder, a scratch folder and a fresh server database,
// and update runs as a separate process that finds the database through the settings file beside
// it. The helpers and fields are public because the lambdas in the failure table reach them
// through an UpdateTest&, which C++ does not allow for protected members of a base class.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is shared by the whole process, so it is copied before TmpDir is changed and
        // TearDown() can put it back.
        saved_ = session();
        session().TmpDir = scratch_.file(QStringLiteral("tmp"));
        db_ = std::make_unique<test::FreshDatabase>(db::Kind::Server, test::FreshDatabase::Content::Schema);
        const QString from = QStringLiteral(KX_PROGRAM_FOLDER "/");
        // Making the dll folder also makes the program folder above it. QFile::copy creates no
        // folders, so this has to come before the loop.
        ASSERT_TRUE(QDir().mkpath(folder(QStringLiteral("dll"))));
        for (const char* name : {"Kaixun", "update", "dll/libBoxlet.so"})
            ASSERT_TRUE(QFile::copy(from + QLatin1String(name), folder(QLatin1String(name)))) << name;
        // Needs db_ to exist already: these settings send the copied program to this test's
        // database.
        test::writeDatabaseSettings(folder(QStringLiteral("Kaixun.INI")), *db_);
        original_ = readAll(folder(QStringLiteral("Kaixun")));
        ASSERT_FALSE(original_.isEmpty());
    }
    void TearDown() override
    {
        // The database goes first, while the session it was made under is still in place.
        db_.reset();
        session() = saved_;
    }

public:
    QString folder(const QString& name) const { return program_.file(name); }

    // A build as it is uploaded: the file named Kaixun, stored under `code`.
    void store(const QString& code, const QByteArray& content)
    {
        // The upload must be called Kaixun whatever it holds, so it sits in a subfolder of its
        // own. Each call overwrites the same file, which works because the content is in the
        // database once LoadFileToBlob returns.
        const QString upload = scratch_.file(QStringLiteral("upload/Kaixun"));
        QDir().mkpath(QFileInfo(upload).path());
        writeFile(upload, content);
        ASSERT_TRUE(LoadFileToBlob(db_->connection(), Link, code, QStringLiteral("0"), upload, false));
    }
    // Writes the columns directly instead of going through LoadFileToBlob, so the blob can be
    // bytes that no upload would produce. The row still claims compress style 1, so update has to
    // find out by itself that the content cannot be unpacked.
    void storeRaw(const QString& code, const QByteArray& blob)
    {
        db::RowEditor row(db_->connection(), QStringLiteral("crm_blob"));
        row.append();
        row.setValue(QStringLiteral("bLinkTableName"), Link);
        row.setValue(QStringLiteral("bLinkCode"), code);
        row.setValue(QStringLiteral("bIsPhoto"), QStringLiteral("0"));
        row.setValue(QStringLiteral("bLinkFileName"), QStringLiteral("Kaixun"));
        row.setValue(QStringLiteral("bCompressStyle"), 1);
        row.setValue(QStringLiteral("bBlob"), blob);
        row.post();
    }

    // Runs update as the program starts it: from its folder, no arguments.
    int runUpdate(int waitSeconds = 5)
    {
        QProcess process;
        // The child inherits the normal environment plus three switches: no dialog that would wait
        // for a click, no start of the new program at the end, and a limit on the wait for a
        // running one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_UPDATE_NO_DIALOG"), QStringLiteral("1"));
        env.insert(QStringLiteral("KX_UPDATE_NO_START"), QStringLiteral("1"));
        env.insert(QStringLiteral("KX_UPDATE_WAIT_SECONDS"), QString::number(waitSeconds));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(program_.path());
        process.start(folder(QStringLiteral("update")), {});
        // One minute is well above the longest wait a test asks for, 20 seconds, so running into
        // it means that update hangs.
        EXPECT_TRUE(process.waitForFinished(60000));
        errors_ = QString::fromUtf8(process.readAllStandardError());
        // A crash has no useful exit code and is reported as -1. It therefore also satisfies a
        // check for "not 0", so the failure tests look at errors_ as well.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Without a display: the answer must not need one.
    QString versionOf(const QString& program)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("--version")});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
        // trimmed() drops the line end that follows the printed version.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Kept apart from scratch_, so uploads and temporary files never show up when a test lists the
    // program folder.
    test::TempDir program_;
    test::TempDir scratch_;
    std::unique_ptr<test::FreshDatabase> db_;
    // The bytes of Kaixun as SetUp() copied it, the reference for "unchanged" and for Kaixun.old.
    QByteArray original_;
    // Standard error of the latest runUpdate() call; the next run overwrites it.
    QString errors_;

private:
    Session saved_;
};

TEST_F(UpdateTest, InstallsTheNewestBuildAndKeepsTheOldOne)
{
    const QByteArray fresh = readAll(QStringLiteral(KX_FAKE_NEW));
    // Neither this content nor that of "10.000" can run, so picking the wrong row makes the
    // upgrade fail instead of passing unnoticed.
    store(QStringLiteral("9.100"), "an older build");
    store(QStringLiteral("9.200"), fresh);
    // Sorts before "9.200" as text: never picked although numerically higher.
    store(QStringLiteral("10.000"), "not a program");

    ASSERT_EQ(runUpdate(), 0) << errors_.toStdString();
    EXPECT_EQ(readAll(folder(QStringLiteral("Kaixun"))), fresh);
    EXPECT_EQ(readAll(folder(QStringLiteral("Kaixun.old"))), original_);
    EXPECT_EQ(versionOf(folder(QStringLiteral("Kaixun"))), QStringLiteral("9.200"));
    // This is the version the copied program itself reports, not the row stored as "9.100" above.
    // It also shows that the kept copy still runs under its new name.
    EXPECT_EQ(versionOf(folder(QStringLiteral("Kaixun.old"))), QStringLiteral("9.100"));
    EXPECT_FALSE(QFile::exists(folder(QStringLiteral("errorlog.txt"))));
    // Nothing half-written is left beside the program.
    EXPECT_EQ(QDir(program_.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new")),
              QStringList());
}

TEST_F(UpdateTest, FailuresLeaveTheInstalledProgram)
{
    const QByteArray fresh = readAll(QStringLiteral(KX_FAKE_NEW));
    QByteArray otherMachine = fresh;
    // Offset 18 is the first byte of the machine field in an ELF header. Xor with 0x40 flips one
    // bit, so the value differs whatever it was: 0x3E for x86-64 becomes 0x7E. The rest stays a
    // whole build, which leaves the machine as the one reason to refuse it.
    otherMachine[18] = char(otherMachine[18] ^ 0x40); // e_machine
    // `reason` is a piece of the message expected both on standard error and in errorlog.txt.
    struct Case {
        const char* name;
        std::function<void(UpdateTest&)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing stored", [](UpdateTest&) {}, "没有可用"},
        {"not a zip", [](UpdateTest& t) { t.storeRaw(QStringLiteral("9.200"), "this is no archive"); }, "附件损坏"},
        {"truncated zip",
         [&](UpdateTest& t) {
             // Stores a good build and then cuts the blob in half. A zip keeps its directory at
             // the end, so the cut loses it. The SELECT and UPDATE name no row, which is right
             // only because the loop below empties the table before each case.
             t.store(QStringLiteral("9.200"), fresh);
             const QByteArray whole = db::value::toBytes(
                 t.db_->connection().query(QStringLiteral("SELECT bBlob FROM crm_blob")).valueAt(0, 0));
             t.db_->connection().execute(QStringLiteral("UPDATE crm_blob SET bBlob = ?"), {whole.left(whole.size() / 2)});
         },
         "附件损坏"},
        {"text file", [](UpdateTest& t) { t.store(QStringLiteral("9.200"), "#!/bin/sh\necho 9.200\n"); }, "不是本机"},
        {"other machine", [&](UpdateTest& t) { t.store(QStringLiteral("9.200"), otherMachine); }, "不是本机"},
        {"dies on start",
         [](UpdateTest& t) { t.store(QStringLiteral("9.200"), readAll(QStringLiteral(KX_FAKE_BROKEN))); }, "无法运行"},
        {"other version", [&](UpdateTest& t) { t.store(QStringLiteral("9.300"), fresh); }, "不符"},
    };
    // The cases share one installation. That works because each of them must leave the program
    // folder as it was, apart from the log; the stored rows and the log are cleared here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db_->connection().execute(QStringLiteral("DELETE FROM crm_blob"));
        QFile::remove(folder(QStringLiteral("errorlog.txt")));
        c.arrange(*this);

        EXPECT_NE(runUpdate(), 0);
        EXPECT_TRUE(errors_.contains(QString::fromUtf8(c.reason))) << errors_.toStdString();
        EXPECT_EQ(readAll(folder(QStringLiteral("Kaixun"))), original_);
        // A refused build must not get as far as the backup. A Kaixun.old left by one case would
        // also fail the cases after it.
        EXPECT_FALSE(QFile::exists(folder(QStringLiteral("Kaixun.old"))));
        const QString log = QString::fromUtf8(readAll(folder(QStringLiteral("errorlog.txt"))));
        EXPECT_TRUE(log.startsWith(QStringLiteral("update"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.reason))) << log.toStdString();
    }
}

// The file is not replaced under a program that is still running.
TEST_F(UpdateTest, WaitsForTheRunningProgram)
{
    const QByteArray fresh = readAll(QStringLiteral(KX_FAKE_NEW));
    // The installed "Kaixun" is the stand-in, which can be kept running.
    writeFile(folder(QStringLiteral("Kaixun")), readAll(QStringLiteral(KX_FAKE_BROKEN)));
    // The file must be executable, as it is started below. The broken build dies only on
    // --version; with --sleep it runs normally.
    QFile::setPermissions(folder(QStringLiteral("Kaixun")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // original_ no longer describes the installed file, so the comparison needs these bytes.
    const QByteArray installed = readAll(folder(QStringLiteral("Kaixun")));
    store(QStringLiteral("9.200"), fresh);

    QProcess running;
    running.start(folder(QStringLiteral("Kaixun")), {QStringLiteral("--sleep"), QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    // With a wait of 0 seconds update has to give up while the other process still has most of its
    // 30 seconds left.
    EXPECT_NE(runUpdate(0), 0);
    EXPECT_TRUE(errors_.contains(QStringLiteral("仍在运行"))) << errors_.toStdString();
    EXPECT_EQ(readAll(folder(QStringLiteral("Kaixun"))), installed);
    running.kill();
    // Waits until the killed process is gone, so the same QProcess can be started again.
    running.waitForFinished();

    // Once it has ended the upgrade goes through.
    running.start(folder(QStringLiteral("Kaixun")), {QStringLiteral("--sleep"), QStringLiteral("1")});
    ASSERT_TRUE(running.waitForStarted());
    // The program ends after 1 second, far inside the 20 seconds update may wait.
    ASSERT_EQ(runUpdate(20), 0) << errors_.toStdString();
    EXPECT_EQ(readAll(folder(QStringLiteral("Kaixun"))), fresh);
    running.waitForFinished();
}

// The check compares a file's header with that of a program known to run here. The test binary
// serves as that program, and each refused header but the last differs from it in a single byte,
// so each line tests one field.
TEST(UpdateElfCheck, Cases)
{
    // On Linux this path leads to the running executable. 64 bytes are the size of a 64-bit ELF
    // header.
    QByteArray own = readAll(QStringLiteral("/proc/self/exe")).left(64);
    const auto with = [&](int offset, char value) {
        QByteArray h = own;
        h[offset] = value;
        return h;
    };
    EXPECT_TRUE(tools::sameMachineExecutable(own, own));
    EXPECT_FALSE(tools::sameMachineExecutable(with(0, 'X'), own));                    // no magic
    EXPECT_FALSE(tools::sameMachineExecutable(with(4, char(own[4] == 2 ? 1 : 2)), own)); // other class
    EXPECT_FALSE(tools::sameMachineExecutable(with(5, char(own[5] == 1 ? 2 : 1)), own)); // other byte order
    EXPECT_FALSE(tools::sameMachineExecutable(with(16, 1), own));                        // relocatable object
    EXPECT_FALSE(tools::sameMachineExecutable(with(18, char(own[18] + 1)), own));        // other machine
    // Ten bytes still hold the magic, class and byte order, but end before the type at offset 16
    // and the machine at 18.
    EXPECT_FALSE(tools::sameMachineExecutable(own.left(10), own));                       // truncated
}

} // namespace
