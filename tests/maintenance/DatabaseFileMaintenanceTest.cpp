/*
 * Tests rebuilding an SQLite database file, either to compact it or to change its password, with
 * real encrypted and plain files in temporary folders. The fixture creates a table with known
 * rows, an index and a user version, and its helpers reopen the file with a given password to see
 * whether it is sound and what it holds. Success is judged by rows, size, permissions and which
 * key opens the file; failure by unchanged bytes, a log entry and no stray files. Further tests
 * hold locks through a second connection, kill a helper process in the middle of a compaction and
 * check which leftovers the next rebuild removes.
 */
#include "maintenance/DatabaseFileMaintenance.h"

#include "data/CommonRoutines.h"
#include "data/Session.h"
#include "db/Connection.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace kx::test {
namespace {

// SQLite gives new files user version 0, so any other value reveals a rebuild that copies the
// tables but forgets this header field.
constexpr int kUserVersion = 7;

using Rows = std::vector<QVariantList>;

// The database file "kaixun.db" alone in a private folder; the error log
// goes to a folder of its own so that leftovers beside the file show.
class DatabaseFileMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override { session().AppDir = logDir_.path() + QLatin1Char('/'); }

    QString path() const { return dir_.file(QStringLiteral("kaixun.db")); }

    // Each call makes a separate connection that closes when the returned pointer goes away.
    // Callers rely on this, since a connection left open could hold the file while it is being
    // rebuilt.
    std::unique_ptr<db::Connection> open(const QString& password, bool create = false) const
    {
        db::ConnectionParams p;
        p.kind = db::Kind::Embedded;
        p.file = path();
        p.password = password;
        // False for the reading helpers, so that checking a missing file does not ask for a new
        // one to be created.
        p.createIfMissing = create;
        return db::openConnection(p);
    }

    // `rows` numbered rows with `padBytes` of random padding each, an index
    // and a user version, under `password`.
    void createFile(const QString& password, int rows, int padBytes) const
    {
        auto c = open(password, true);
        c->execute(QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL, pad BLOB)"));
        c->execute(QStringLiteral("CREATE INDEX item_name ON item (name)"));
        c->execute(QStringLiteral("PRAGMA user_version = %1").arg(kUserVersion));
        // The recursive part adds i + 1 while i is below the limit: with rows = 3 it yields 1, 2
        // and 3. The starting SELECT is unconditional, so even a limit of 0 produces one row.
        // Random padding makes the rows differ, so mixed-up or damaged content shows in a
        // comparison.
        c->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO item (id, name, pad) SELECT i, '品名' || i, randomblob(?) FROM n"),
                   {rows, padBytes});
    }

    // Reads whole rows in id order, so two results can be compared directly even if the rebuild
    // stored the rows in a different physical order.
    Rows rows(const QString& password) const
    {
        auto c = open(password);
        const db::ResultSet rs = c->query(QStringLiteral("SELECT id, name, pad FROM item ORDER BY id"));
        Rows out;
        for (int r = 0; r < rs.rowCount(); ++r)
            out.push_back(rs.row(r));
        return out;
    }

    // The file opens with the key, passes the integrity check and keeps its
    // user version.
    bool opensSound(const QString& password) const
    {
        // A wrong key surfaces as an exception from opening or from the first query, and both
        // count as \"does not open\". That lets tests use a false result to show that a password
        // is rejected.
        try {
            auto c = open(password);
            return c->scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok")
                   && c->scalar(QStringLiteral("PRAGMA user_version")).toInt() == kUserVersion;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Anything in the folder besides the database file and the journal of
    // another connection's transaction.
    QStringList leftovers() const
    {
        // Hidden and system entries are listed as well, because QDir leaves them out by default
        // and a temporary file could otherwise go unnoticed.
        QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("kaixun.db"));
        names.removeAll(QStringLiteral("kaixun.db-journal"));
        return names;
    }

    QString errorLog() const { return QString::fromUtf8(readBytes(errorLogPath())); }

    TempDir dir_;
    TempDir logDir_;
};

// The file keeps its password, or stays plain without one.
class DatabaseCompactionTest : public DatabaseFileMaintenanceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DatabaseCompactionTest, ShrinksTheFileAndKeepsEveryRemainingRow)
{
    const QString password = QString::fromUtf8(GetParam());
    // The opposite of the tested state: \"k0\" for a plain file, no password for an encrypted one.
    // Being refused with it shows that compaction neither dropped nor added encryption.
    const QString otherPassword = password.isEmpty() ? QStringLiteral("k0") : QString();
    // 2000 rows of 400 bytes make about 800 KB of padding, enough for the saving to stand out
    // against page overhead.
    createFile(password, 2000, 400);
    // By default SQLite keeps the pages freed by a DELETE inside the file, so the size stays up
    // until something rebuilds it. The temporary connection closes at the end of the statement.
    open(password)->execute(QStringLiteral("DELETE FROM item WHERE id % 2 = 0"));
    // Group read access is set explicitly because a replacement file would come with permissions
    // of its own; they have to be carried over from the old one.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Read back instead of reusing the requested flags, since the platform may report a different
    // set from the one asked for.
    const QFile::Permissions permissions = QFileInfo(path()).permissions();
    const Rows before = rows(password);
    ASSERT_EQ(before.size(), 1000u);
    const qint64 sizeBefore = QFileInfo(path()).size();

    ASSERT_TRUE(CompactDatabaseFile(path(), password)) << errorLog().toStdString();

    // Half of the rows are gone, so roughly half the size is expected; the limit of three quarters
    // leaves room for the index and partly filled pages.
    EXPECT_LT(QFileInfo(path()).size(), sizeBefore * 3 / 4);
    EXPECT_EQ(rows(password), before);
    EXPECT_TRUE(opensSound(password));
    EXPECT_FALSE(opensSound(otherPassword));
    EXPECT_EQ(QFileInfo(path()).permissions(), permissions);
    EXPECT_EQ(leftovers(), QStringList());
}

// The suffix is chosen by the first character of the key: for an empty string that is the
// terminating zero, which counts as false and gives \"WithoutPassword\".
INSTANTIATE_TEST_SUITE_P(Keys, DatabaseCompactionTest, ::testing::Values("k0", ""),
                         [](const auto& info) { return std::string(*info.param ? "WithPassword" : "WithoutPassword"); });

struct KeyChange {
    const char* name;
    const char* oldPassword;
    const char* newPassword;
};

// GoogleTest finds this overload by argument type and prints the case name; without it the struct
// would be shown as raw bytes.
void PrintTo(const KeyChange& c, std::ostream* os) { *os << c.name; }

class DatabasePasswordChangeTest : public DatabaseFileMaintenanceTest,
                                   public ::testing::WithParamInterface<KeyChange> {};

TEST_P(DatabasePasswordChangeTest, FileOpensOnlyWithTheNewPassword)
{
    const QString oldPassword = QString::fromUtf8(GetParam().oldPassword);
    const QString newPassword = QString::fromUtf8(GetParam().newPassword);
    createFile(oldPassword, 300, 50);
    // Taken before the change because the old password is expected to stop working afterwards,
    // leaving no way to read the original rows.
    const Rows before = rows(oldPassword);

    ASSERT_TRUE(ChangeDatabasePassword(path(), oldPassword, newPassword)) << errorLog().toStdString();

    EXPECT_TRUE(opensSound(newPassword));
    EXPECT_FALSE(opensSound(oldPassword));
    EXPECT_EQ(rows(newPassword), before);
    // Without a password the file is a plain SQLite file, readable by any tool.
    EXPECT_EQ(readBytes(path()).startsWith("SQLite format 3"), newPassword.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());
}

// Covers removing, replacing and adding a password. The Chinese pair checks that both keys pass
// through as UTF-8 without being altered, since a garbled key would fail on reopening.
INSTANTIATE_TEST_SUITE_P(Changes, DatabasePasswordChangeTest,
                         ::testing::Values(KeyChange{"ToNone", "k0", ""}, KeyChange{"ToAnother", "k0", "k1"},
                                           KeyChange{"FromNone", "", "k1"},
                                           KeyChange{"NonAscii", "旧密码", "新密码"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailingCall {
    const char* name;
    // The name that the log entry must begin with, so that a failure can be traced to the routine
    // that reported it.
    const char* routine;
    std::function<bool(const QString& path)> call;
};

void PrintTo(const FailingCall& c, std::ostream* os) { *os << c.name; }

class DatabaseMaintenanceFailureTest : public DatabaseFileMaintenanceTest,
                                       public ::testing::WithParamInterface<FailingCall> {};

// A key that does not open the file: nothing is written, the reason is logged.
TEST_P(DatabaseMaintenanceFailureTest, WrongKeyChangesNothing)
{
    createFile(QStringLiteral("k0"), 100, 50);
    // Comparing raw bytes is stricter than reopening the file: it also catches a rewrite that
    // happens to keep the same rows.
    const QByteArray bytes = readBytes(path());

    EXPECT_FALSE(GetParam().call(path()));

    EXPECT_EQ(readBytes(path()), bytes);
    EXPECT_EQ(leftovers(), QStringList());
    // The log folder is new for each test, so the first entry in the log can only come from the
    // call just made.
    EXPECT_TRUE(errorLog().startsWith(QString::fromUtf8(GetParam().routine))) << errorLog().toStdString();
    EXPECT_TRUE(opensSound(QStringLiteral("k0")));
}

// The middle case passes an empty string as both the old and the new password. Although nothing
// would change, the call must still fail, because the file is encrypted and an empty key does not
// open it.
INSTANTIATE_TEST_SUITE_P(
    Calls, DatabaseMaintenanceFailureTest,
    ::testing::Values(
        FailingCall{"WrongOldPassword", "ChangeDatabasePassword",
                    [](const QString& p) { return ChangeDatabasePassword(p, QStringLiteral("wrong"), QStringLiteral("k1")); }},
        FailingCall{"OldPasswordMissing", "ChangeDatabasePassword",
                    [](const QString& p) { return ChangeDatabasePassword(p, QString(), QString()); }},
        FailingCall{"CompactionWithWrongPassword", "CompactDatabaseFile",
                    [](const QString& p) { return CompactDatabaseFile(p, QStringLiteral("wrong")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// No database is created here. The first call names a file that does not exist, and the second
// passes the folder itself, which exists but cannot be opened as a database.
TEST_F(DatabaseFileMaintenanceTest, MissingFileFails)
{
    EXPECT_FALSE(CompactDatabaseFile(path(), QString()));
    EXPECT_FALSE(ChangeDatabasePassword(dir_.path(), QString(), QStringLiteral("k1")));
    EXPECT_EQ(leftovers(), QStringList());
}

struct Holder {
    const char* name;
    // Takes a lock on the file through the other connection.
    std::function<void(db::Connection&)> hold;
};

void PrintTo(const Holder& c, std::ostream* os) { *os << c.name; }

class DatabaseHeldElsewhereTest : public DatabaseFileMaintenanceTest, public ::testing::WithParamInterface<Holder> {};

// Another program with the file in a transaction makes the rebuild fail at
// once and leaves the file alone; once it lets go, the rebuild works.
TEST_P(DatabaseHeldElsewhereTest, RebuildFailsFastAndChangesNothing)
{
    createFile(QStringLiteral("k0"), 200, 50);
    const QByteArray bytes = readBytes(path());
    // This connection stands for the other program; it has to stay open across both calls below,
    // or its lock would be gone.
    auto other = open(QStringLiteral("k0"));
    GetParam().hold(*other);

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(CompactDatabaseFile(path(), QStringLiteral("k0")));
    EXPECT_FALSE(ChangeDatabasePassword(path(), QStringLiteral("k0"), QStringLiteral("k1")));
    // The limit covers both calls together, so a long wait for the lock in either of them would
    // break it.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(readBytes(path()), bytes);
    EXPECT_EQ(leftovers(), QStringList());

    // The transaction is undone and the connection closed before the retry. Nothing was committed,
    // so this last call starts from the original content and tests only that the lock was the
    // obstacle.
    other->rollback();
    other.reset();
    EXPECT_TRUE(CompactDatabaseFile(path(), QStringLiteral("k0"))) << errorLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Holders, DatabaseHeldElsewhereTest,
                         ::testing::Values(Holder{"Writing",
                                                  [](db::Connection& c) {
                                                      // The uncommitted DELETE makes this connection a
                                                      // writer: it covers the nine rows with ids 1 to 9
                                                      // and is rolled back by the test.
                                                      c.begin();
                                                      c.execute(QStringLiteral("DELETE FROM item WHERE id < 10"));
                                                  }},
                                           Holder{"Reading",
                                                  [](db::Connection& c) {
                                                      c.begin(false);
                                                      // The query matters for its lock, not its result:
                                                      // reading inside the open transaction keeps a shared
                                                      // lock on the file, which must be enough to stop a
                                                      // rebuild from replacing it.
                                                      c.scalar(QStringLiteral("SELECT count(*) FROM item"));
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file being written beside the database, once it holds some pages.
bool rebuildUnderWay(const QString& folder)
{
    // The dot after \"kaixun.db\" in the pattern excludes both the database itself and
    // \"kaixun.db-journal\". Requiring more than 1 MiB means that copying has really begun, not
    // merely that an empty file was made.
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("kaixun.db.*")}, QDir::Files | QDir::Hidden))
        if (f.size() > 1024 * 1024)
            return true;
    return false;
}

TEST_F(DatabaseFileMaintenanceTest, KillDuringCompactionLeavesTheFileIntact)
{
    // 40000 rows with 1000 bytes of padding come to about 40 MB, which gives the polling loop time
    // to see the new file grow past 1 MiB before the helper is done.
    constexpr int kRows = 40000;
    createFile(QStringLiteral("k0"), kRows, 1000);
    const QByteArray bytes = readBytes(path());

    QProcess helper;
    // The compaction runs in a process of its own because it has to be killed without warning,
    // with no destructors or cleanup, and the test must survive that.
    helper.start(QStringLiteral(KX_COMPACT_HELPER), {path(), QStringLiteral("k0")});
    ASSERT_TRUE(helper.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    // Besides the growing file, the loop ends when the helper exits or a minute has passed, so it
    // cannot hang. The short sleep keeps the kill close to the moment the file is noticed.
    while (!rebuildUnderWay(dir_.path()) && helper.state() == QProcess::Running && timer.elapsed() < 60000)
        QThread::usleep(200);
    helper.kill();
    helper.waitForFinished();
    // Killed, not finished: otherwise the file was too small to catch it mid-way.
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);

    // The original must be untouched byte for byte, which holds only if the rebuild writes
    // elsewhere and replaces the file as its last step. leftovers() is not checked, since the
    // killed helper may well have left its partial file.
    EXPECT_EQ(readBytes(path()), bytes);
    EXPECT_TRUE(opensSound(QStringLiteral("k0")));
    EXPECT_EQ(open(QStringLiteral("k0"))->scalar(QStringLiteral("SELECT count(*) FROM item")).toInt(), kRows);
    // What the killed run left beside the file does not stand in the way.
    EXPECT_TRUE(CompactDatabaseFile(path(), QStringLiteral("k0"))) << errorLog().toStdString();
    EXPECT_TRUE(opensSound(QStringLiteral("k0")));
}

// A killed rebuild's file goes with the next rebuild; a file that another
// rebuild may have only just made, and files of other names, stay.
TEST_F(DatabaseFileMaintenanceTest, NextRebuildRemovesWhatAKilledOneLeft)
{
    createFile(QString(), 100, 10);
    const struct {
        const char* name;
        // Age of the file when the rebuild starts. An hour is old enough for removal and five
        // seconds is not; the limit lies somewhere between and is not pinned down here.
        qint64 ageSeconds;
        bool kept;
    } cases[] = {
        {"kaixun.db.rebuild-a1b2c3", 3600, false},
        {"kaixun.db.rebuild-d4e5f6", 5, true},
        {"other.db.rebuild-a1b2c3", 3600, true},
        {"kaixun.db.restore-a1b2c3", 3600, true},
    };
    for (const auto& c : cases) {
        const QString file = dir_.file(QString::fromLatin1(c.name));
        // The content is not a database, so removal has to go by name and age without opening the
        // file.
        ASSERT_TRUE(writeBytes(file, "left over"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // setFileTime() works only on an open file, hence the open() before it. The time is set
        // after the content is written, because writing would move it back to the present.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
    }
    // The file has no password and nothing to reclaim; the compaction is run only for the clean-up
    // that comes with it, and it must succeed despite the strange neighbours.
    ASSERT_TRUE(CompactDatabaseFile(path(), QString())) << errorLog().toStdString();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir_.file(QString::fromLatin1(c.name))), c.kept) << c.name;
}

} // namespace
} // namespace kx::test
