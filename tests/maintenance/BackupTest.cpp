// Backup and restore on both kinds: a restore gives back every row as it
// was at the backup; a wrong password, a damaged file or a tool of another
// version changes nothing and leaves the database in use.

#include "BackupSupport.h"
#include "maintenance/BackupCipher.h"
#include "maintenance/DatabaseBackup.h"

#include "data/CommonRoutines.h"
#include "data/Session.h"
#include "support/DbTest.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

using maintenance::BackupError;
using maintenance::WrongBackupPassword;

// Runs the backup and restore routines in process against a fresh database of either kind and
// compares table dumps taken around them. SetUp fills the rows, closes the connection and sends
// the error log to a folder of its own; TearDown undoes the global settings. backup() and
// restore() hide which routine the kind needs, and dump() and change() close their connections at
// once so that they do not hold the database while a routine works. The usual path is to back up,
// change the rows, restore, then check the dump and the leftovers. The cipher is tested apart,
// without a database.
class BackupTest : public DbTest {
protected:
    FreshDatabase::Content content() const override { return FreshDatabase::Content::SchemaAndReservedRows; }

    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        // The session is global to the process, so its whole state is kept here and put back in
        // TearDown; otherwise later tests would go on logging into this test's folder.
        saved_ = session();
        // The error log goes to a folder of its own.
        session().AppDir = logDir_.path() + QLatin1Char('/');
        fillBackupRows(conn());
        // The routines work with the database closed, as the window does.
        conn().close();
    }

    void TearDown() override
    {
        // The tool folder outlives the test object. An empty name returns to the real tools, which
        // a test that runs after one with fakeTool() needs.
        maintenance::SetServerToolFolder({});
        session() = saved_;
        DbTest::TearDown();
    }

    std::unique_ptr<db::Connection> open() { return db::openConnection(database().params()); }

    // The connection is a temporary that closes at the end of the statement, so a dump leaves no
    // session or lock behind it.
    QStringList dump() { return dumpTables(*open()); }

    void change() { changeBackupRows(*open()); }

    // The server routine takes the whole connection parameters, the embedded one the file and its
    // key. `password` protects the backup, while p.password belongs to the database; the two are
    // independent.
    void backup(const QString& file, const QString& password, const maintenance::BackupProgress& progress = {})
    {
        const db::ConnectionParams& p = database().params();
        if (kind() == db::Kind::Server)
            maintenance::BackupServerDatabase(p, file, password, progress);
        else
            maintenance::BackupEmbeddedDatabase(p.file, p.password, file, password, progress);
    }

    void restore(const QString& file, const QString& password, const maintenance::BackupProgress& progress = {})
    {
        const db::ConnectionParams& p = database().params();
        if (kind() == db::Kind::Server)
            maintenance::RestoreServerDatabase(p, file, password, progress);
        else
            maintenance::RestoreEmbeddedDatabase(p.file, p.password, file, password, progress);
    }

    // A stand-in for a server tool of the server's major version (or
    // `major`) running `script` for anything but --version.
    void fakeTool(const char* tool, const QString& script, int major = 0)
    {
        // The server reports its version as one number: 160004 / 10000 gives 16.
        if (major == 0)
            major = open()->scalar(QStringLiteral("SHOW server_version_num")).toInt() / 10000;
        const QString path = files_.file(QString::fromLatin1(tool));
        // The first lines answer --version in the form "pg_dump (PostgreSQL) 16.1 (Debian)" and
        // exit, so `script` runs only for the real work. An empty script does nothing and ends
        // with exit code 0.
        ASSERT_TRUE(writeBytes(path, QStringLiteral("#!/bin/sh\n"
                                                    "if [ \"$1\" = --version ]; then echo '%1 (PostgreSQL) %2.1 (Debian)'; exit 0; fi\n")
                                         .arg(QString::fromLatin1(tool))
                                         .arg(major)
                                         .toUtf8()
                                     + script.toUtf8()));
        // The execute permission lets the script be started like a program. The tool folder then
        // stays files_ until it is set again or TearDown runs.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        maintenance::SetServerToolFolder(files_.path());
    }

    // What a failed restore may leave: the server's scratch databases, the
    // files beside the embedded database.
    QStringList leftovers()
    {
        if (kind() == db::Kind::Server) {
            db::ConnectionParams p = database().params();
            // The list is read from the postgres database, so the query adds no session to the
            // tested one. What counts is a name that starts with the tested database's name, less
            // that database itself.
            p.database = QStringLiteral("postgres");
            const db::ResultSet rows = db::openConnection(p)->query(
                QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? ORDER BY 1"),
                {database().params().database + QStringLiteral("%")});
            QStringList names;
            for (int r = 0; r < rows.rowCount(); ++r)
                names << rows.valueAt(r, 0).toString();
            names.removeAll(database().params().database);
            return names;
        }
        // No name pattern here: the folder is expected to hold the database file alone.
        QStringList files = QFileInfo(database().params().file).dir().entryList(QDir::Files);
        files.removeAll(QFileInfo(database().params().file).fileName());
        return files;
    }

    // The database takes writes and reads them back.
    void expectUsable()
    {
        auto c = open();
        c->execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode) VALUES (?)"), {QStringLiteral("after")});
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM Land WHERE lanBarbarismCode = ?"),
                            {QStringLiteral("after")}).toInt(), 1);
        // The row goes again, so that a later dump can still be compared with an earlier one.
        c->execute(QStringLiteral("DELETE FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("after")});
    }

    TempDir files_;
    TempDir logDir_;
    Session saved_;
};

TEST_P(BackupTest, RestoreGivesBackEveryRowAsBackedUp)
{
    // Once without encryption and once with a password beyond ASCII. The first round ends with the
    // rows restored, so the second starts from the same state.
    for (const QString& password : {QString(), QStringLiteral("Bk密码1")}) {
        SCOPED_TRACE(password.toStdString());
        const QString file = files_.file(QStringLiteral("backup") + password);
        const QStringList before = dump();
        QStringList steps;
        const auto progress = [&](const QString& step) { steps << step; };
        backup(file, password, progress);
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_TRUE(steps.last().startsWith(QStringLiteral("备份完成"))) << steps.join(QLatin1Char('\n')).toStdString();
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The password alone decides the format: an empty one gives a plain file.
            EXPECT_EQ(maintenance::isEncryptedBackup(f), !password.isEmpty());
        }
        change();
        // If the changes did not show in the dump, the comparison after the restore would prove
        // nothing.
        ASSERT_NE(dump(), before);
        steps.clear();
        restore(file, password, progress);
        // value() gives an empty text when no step was reported, where last() on an empty list
        // would be invalid.
        EXPECT_EQ(steps.value(steps.size() - 1), QStringLiteral("恢复完成"));
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        expectUsable();
    }
}

TEST_P(BackupTest, WrongPasswordChangesNothing)
{
    const QString encrypted = files_.file(QStringLiteral("encrypted"));
    const QString plain = files_.file(QStringLiteral("plain"));
    backup(encrypted, QStringLiteral("right"));
    backup(plain, {});
    // Both backups hold the rows from before the changes, so a restore that went through in spite
    // of its error would show in the dump.
    change();
    const QStringList changed = dump();

    struct Case {
        const QString* file;
        QString password;
        bool wrongPassword; // WrongBackupPassword rather than another BackupError
        const char* says;
    };
    // The last case is the other way round: a password given for a plain file is an error of its
    // own and must not arrive as WrongBackupPassword.
    const Case cases[] = {
        {&encrypted, QStringLiteral("wrong"), true, "备份密码不正确"},
        {&encrypted, QStringLiteral("Right"), true, "备份密码不正确"}, // case counts
        {&encrypted, {}, true, "需要备份密码"},
        {&plain, QStringLiteral("right"), false, "没有加密"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            restore(*c.file, c.password);
            ADD_FAILURE() << "restored";
        } catch (const WrongBackupPassword& e) {
            EXPECT_TRUE(c.wrongPassword);
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.what();
        } catch (const BackupError& e) {
            EXPECT_FALSE(c.wrongPassword) << e.what();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.what();
        }
        EXPECT_EQ(dump(), changed);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
    expectUsable();
}

TEST_P(BackupTest, DamagedFileFailsAndTheDatabaseStays)
{
    struct Case {
        const char* name;
        QString password;
        std::function<QByteArray(QByteArray)> damage;
    };
    // Cutting a few bytes touches only the end, where the tag is; cutting to half loses the tag
    // along with data. The flips XOR a single bit, so the byte is sure to differ from what it was.
    const Case cases[] = {
        {"encrypted, last bytes cut", QStringLiteral("pw"), [](QByteArray b) { return b.left(b.size() - 7); }},
        {"encrypted, cut to half", QStringLiteral("pw"), [](QByteArray b) { return b.left(b.size() / 2); }},
        {"encrypted, one byte flipped", QStringLiteral("pw"),
         [](QByteArray b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x20); return b; }},
        {"encrypted, tag flipped", QStringLiteral("pw"),
         [](QByteArray b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 1); return b; }},
        {"plain, cut to half", {}, [](QByteArray b) { return b.left(b.size() / 2); }},
        {"plain, header destroyed", {}, [](QByteArray b) { return b.replace(0, 64, QByteArray(64, 'x')); }},
    };
    const QString good = files_.file(QStringLiteral("good"));
    const QString bad = files_.file(QStringLiteral("bad"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No restore succeeds, so the changes pile up from round to round. After the first round
        // change() alters the data only by one more Land row with the code "new", which is still
        // enough to tell the backup from the present state.
        backup(good, c.password);
        change();
        const QStringList changed = dump();
        ASSERT_TRUE(writeBytes(bad, c.damage(readBytes(good))));
        try {
            restore(bad, c.password);
            ADD_FAILURE() << "restored";
        } catch (const WrongBackupPassword& e) {
            // The password is right in each encrypted case. Damage reported as a wrong password
            // would send the user off trying others.
            ADD_FAILURE() << "taken for a wrong password: " << e.what();
        } catch (const BackupError& e) {
            // The tag tells any damage to an encrypted file; a plain one is
            // refused by the tool or the checks of the restored file.
            if (!c.password.isEmpty()) {
                EXPECT_TRUE(e.text().contains(maintenance::damagedBackupText())) << e.what();
            }
        }
        EXPECT_EQ(dump(), changed);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        expectUsable();
    }
    // Each failure is in the error log, under the routine's name.
    const QString log = QString::fromUtf8(readBytes(errorLogPath()));
    // One entry for each case: six failed restores, six times the routine's name. A failure logged
    // twice, or a second mention of the name within an entry, would break the count.
    EXPECT_EQ(log.count(kind() == db::Kind::Server ? QStringLiteral("RestoreServerDatabase")
                                                   : QStringLiteral("RestoreEmbeddedDatabase")),
              qsizetype(std::size(cases)))
        << log.toStdString();
}

TEST_P(BackupTest, AnExistingBackupIsReplacedOnlyByACompleteOne)
{
    const QString file = files_.file(QStringLiteral("existing.bak"));
    ASSERT_TRUE(writeBytes(file, "the previous backup"));
    // A backup that fails: the server's tool stops midway, the embedded
    // file does not open with the key given.
    if (kind() == db::Kind::Server) {
        // The fake tool writes some output before it fails, so data having arrived must not be
        // taken for success. Its error text has to reach both the exception and the log.
        fakeTool("pg_dump", QStringLiteral("printf 'PGDMP partial output'\necho 'connection lost' >&2\nexit 1\n"));
        try {
            backup(file, {});
            ADD_FAILURE() << "backed up";
        } catch (const BackupError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("connection lost"))) << e.what();
        }
        EXPECT_TRUE(readBytes(errorLogPath()).contains("connection lost"));
        // The backup further down needs the real pg_dump again.
        maintenance::SetServerToolFolder({});
    } else {
        // What is wrong here is the key of the database, not a backup password.
        EXPECT_THROW(maintenance::BackupEmbeddedDatabase(database().params().file, QStringLiteral("not the key"), file, {}),
                     BackupError);
    }
    EXPECT_EQ(readBytes(file), QByteArray("the previous backup"));
    // The pattern also matches names that add something to existing.bak, so a half-written file
    // left beside the backup under such a name would be found.
    EXPECT_EQ(QDir(files_.path()).entryList({QStringLiteral("existing.bak*")}, QDir::Files),
              QStringList{QStringLiteral("existing.bak")});

    const QStringList before = dump();
    backup(file, QStringLiteral("pw"));
    EXPECT_EQ(QDir(files_.path()).entryList({QStringLiteral("existing.bak*")}, QDir::Files),
              QStringList{QStringLiteral("existing.bak")});
    change();
    restore(file, QStringLiteral("pw"));
    EXPECT_EQ(dump(), before);
}

// The server kind: the tools must be of the server's major version.
TEST_P(BackupTest, ToolOfAnotherVersionIsRefused)
{
    if (kind() != db::Kind::Server)
        GTEST_SKIP() << "the server's tools only";
    const int major = open()->scalar(QStringLiteral("SHOW server_version_num")).toInt() / 10000;
    const QString file = files_.file(QStringLiteral("backup"));
    backup(file, {}); // with the real tools
    change();
    const QStringList changed = dump();
    // The fakes answer --version with, say, 17 for a server of version 16. Their empty script ends
    // with success, so a missing version check would not be hidden behind a failing tool. Both are
    // needed because backup and restore use different tools.
    fakeTool("pg_dump", {}, major + 1);
    fakeTool("pg_restore", {}, major + 1);
    const QString backupFile = files_.file(QStringLiteral("another"));
    try {
        backup(backupFile, {});
        ADD_FAILURE() << "backed up";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.text(), maintenance::ToolVersionMismatchText(QStringLiteral("pg_dump"), major + 1, major));
    }
    // A refused backup must not leave even an empty file under the chosen name.
    EXPECT_FALSE(QFile::exists(backupFile));
    try {
        restore(file, {});
        ADD_FAILURE() << "restored";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.text(), maintenance::ToolVersionMismatchText(QStringLiteral("pg_restore"), major + 1, major));
    }
    EXPECT_EQ(dump(), changed);
    EXPECT_TRUE(leftovers().isEmpty());
    // Fixed numbers pin the wording and the order of the two versions, whatever server the test
    // runs on.
    EXPECT_TRUE(maintenance::ToolVersionMismatchText(QStringLiteral("pg_dump"), 15, 16)
                    .contains(QStringLiteral("pg_dump 的主版本 15 与服务器的主版本 16 不一致")));
}

// The server kind: the current database's other sessions are ended and the
// restored one keeps its owner and takes sessions; a restore into a
// database that does not exist any more creates it.
TEST_P(BackupTest, RestoreEndsOtherSessionsAndKeepsTheOwner)
{
    if (kind() != db::Kind::Server)
        GTEST_SKIP() << "server sessions only";
    const QString name = database().params().database;
    const QString owner = name + QStringLiteral("_owner");
    db::ConnectionParams maintenance = database().params();
    // The administrator's session sits in another database: the restore ends the sessions of the
    // tested one, and PostgreSQL does not drop a database while someone is connected to it.
    maintenance.database = QStringLiteral("postgres");
    auto admin = db::openConnection(maintenance);
    const db::Dialect& d = admin->dialect();
    admin->execute(QStringLiteral("CREATE ROLE %1").arg(d.quoteIdentifier(owner)));
    // The owner differs from the login that restores, so a new database that simply belonged to
    // its creator would fail the check below.
    admin->execute(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(d.quoteIdentifier(name), d.quoteIdentifier(owner)));

    const QString file = files_.file(QStringLiteral("backup"));
    const QStringList before = dump();
    backup(file, QStringLiteral("pw"));
    // This session stays open across the restore, and its first query afterwards must fail.
    auto other = open();
    changeBackupRows(*other);
    restore(file, QStringLiteral("pw"));
    EXPECT_THROW(other->scalar(QStringLiteral("SELECT 1")), db::DbError);
    EXPECT_EQ(dump(), before);
    // The server's catalog gives the owner's name and whether the database accepts connections at
    // all; one left closed after the restore would show false.
    const db::ResultSet row = admin->query(
        QStringLiteral("SELECT pg_get_userbyid(datdba), datallowconn FROM pg_database WHERE datname = ?"), {name});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.valueAt(0, 0).toString(), owner);
    EXPECT_TRUE(row.valueAt(0, 1).toBool());

    // The database goes first, because a role that still owns one cannot be dropped. The restore
    // then finds neither the database nor its former owner and must manage without both.
    dropServerDatabase(name);
    admin->execute(QStringLiteral("DROP ROLE %1").arg(d.quoteIdentifier(owner)));
    restore(file, QStringLiteral("pw"));
    EXPECT_EQ(dump(), before);
}

// The server kind: the tool gets the server password in its environment,
// never on its command line, which every user of the computer can read.
TEST_P(BackupTest, ServerPasswordTravelsInTheEnvironmentOnly)
{
    if (kind() != db::Kind::Server)
        GTEST_SKIP() << "the server's tools only";
    // Leaves one argument per line in `arguments` and the password in `password`, both beside the
    // script and thus in files_. What it prints to standard output becomes the backup.
    fakeTool("pg_dump", QStringLiteral("printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                                       "printf '%s' \"$PGPASSWORD\" > \"$(dirname \"$0\")/password\"\n"
                                       "printf 'PGDMP fake'\n"));
    // As the program connects: every value from its settings.
    db::ConnectionParams p = database().params();
    p.fromEnvironment = false;
    p.host = qEnvironmentVariable("PGHOST");
    p.port = qEnvironmentVariableIntValue("PGPORT");
    p.user = qEnvironmentVariable("PGUSER");
    p.password = QStringLiteral("S3cret pw");
    const QString file = files_.file(QStringLiteral("backup"));
    maintenance::BackupServerDatabase(p, file, {});
    // With no backup password the tool's output is stored byte for byte.
    EXPECT_EQ(readBytes(file), QByteArray("PGDMP fake"));
    EXPECT_EQ(readBytes(files_.file(QStringLiteral("password"))), QByteArray("S3cret pw"));
    const QStringList arguments = QString::fromUtf8(readBytes(files_.file(QStringLiteral("arguments")))).split(QLatin1Char('\n'));
    // The password is searched for as a piece of the joined text, so it would be found inside a
    // longer argument too. The loop below asks the list instead, where only a whole argument
    // matches.
    EXPECT_FALSE(arguments.join(QLatin1Char(' ')).contains(QStringLiteral("S3cret"))) << arguments.join(QLatin1Char(' ')).toStdString();
    for (const QString& expected : {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                    QStringLiteral("--host=") + p.host, QStringLiteral("--username=") + p.user,
                                    QStringLiteral("--dbname=dbname='%1'").arg(p.database)})
        EXPECT_TRUE(arguments.contains(expected)) << expected.toStdString();
}

TEST_P(BackupTest, AdministratorIsTheSuperuser)
{
    if (kind() != db::Kind::Server) {
        // The embedded kind has no server and hence no administrator, so false is the expected
        // answer there.
        EXPECT_FALSE(maintenance::IsServerAdministrator(*open()));
        return;
    }
    EXPECT_TRUE(maintenance::IsServerAdministrator(*open()));
    const QString role = database().params().database + QStringLiteral("_plain");
    auto admin = open();
    // LOGIN lets the role connect but gives it no superuser rights.
    admin->execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(admin->dialect().quoteIdentifier(role)));
    {
        db::ConnectionParams p = database().params();
        p.user = role;
        EXPECT_FALSE(maintenance::IsServerAdministrator(*db::openConnection(p)));
    }
    // A role is shared by the whole server and would stay after the test's database is gone.
    admin->execute(QStringLiteral("DROP ROLE %1").arg(admin->dialect().quoteIdentifier(role)));
}

// The embedded kind: a backup taken before a key change, a file another
// connection holds, and a backup meant to go over the database itself.
TEST_P(BackupTest, EmbeddedRefusals)
{
    if (kind() != db::Kind::Embedded)
        GTEST_SKIP() << "the embedded file only";
    const QString file = files_.file(QStringLiteral("backup"));
    backup(file, {});
    change();
    const QStringList changed = dump();
    // The target is the database file itself. Writing the backup there would replace the live
    // data, so the call must throw and the rows must stay.
    EXPECT_THROW(backup(database().params().file, QStringLiteral("pw")), BackupError);
    EXPECT_EQ(dump(), changed);
    try {
        // The backup still needs the key the database had when it was taken. Given another one,
        // the routine must name the changed key as the reason.
        maintenance::RestoreEmbeddedDatabase(database().params().file, QStringLiteral("a newer key"), file, {});
        ADD_FAILURE() << "restored";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("更改过数据库密码"))) << e.what();
    }
    EXPECT_EQ(dump(), changed);

    auto holder = open();
    // The transaction keeps the shared lock after the query is done; without it the lock would end
    // with the query and the restore would find the file free.
    holder->begin(false);
    holder->scalar(QStringLiteral("SELECT count(*) FROM Land")); // its shared lock
    try {
        restore(file, {});
        ADD_FAILURE() << "restored";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("正被其他程序使用"))) << e.what();
    }
    // The holder is closed before the checks, so that neither its lock nor a file of its own can
    // affect them.
    holder->rollback();
    holder.reset();
    EXPECT_EQ(dump(), changed);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

// The embedded kind: the copy is consistent while another connection is
// in the middle of writing.
TEST_P(BackupTest, EmbeddedBackupWaitsForAWriterToCommit)
{
    if (kind() != db::Kind::Embedded)
        GTEST_SKIP() << "the embedded file only";
    const QStringList before = dump();
    auto writer = open();
    writer->begin(true);
    changeBackupRows(*writer);
    const QString file = files_.file(QStringLiteral("backup"));
    // The writer holds the only write lock but has not touched the file:
    // the copy shows the rows as before.
    backup(file, {});
    // The backup has returned while the transaction was still open. Only now do the changes reach
    // the database, so the restore has something to undo; closing the writer keeps that restore
    // from being refused because the file is in use.
    writer->commit();
    writer.reset();
    restore(file, {});
    EXPECT_EQ(dump(), before);
}

// The cipher on its own: a stream of many pieces comes back whole.
TEST(BackupCipherTest, LongStreamsComeBackWhole)
{
    QByteArray data;
    // An odd length, 3145745 bytes, so that no even block size divides it and the end of the
    // stream is a partial block. The largest product is about 412 million and fits an int.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        data.append(char((i * 131) >> 3));
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    {
        maintenance::BackupWriter writer(file, QStringLiteral("pw"));
        // Makes 32 writes, 31 of 100000 bytes and a last one of 45745, since mid() stops at the
        // end of the data.
        for (qsizetype at = 0; at < data.size(); at += 100000)
            writer.write(data.mid(at, 100000));
        writer.finish();
    }
    // After 32 writes the file is just 96 bytes longer than the data: 3145745 becomes 3145841.
    EXPECT_EQ(file.size(), data.size() + 80 + 16);
    // Looks for the first 64 plain bytes anywhere in the file, not only at its start, so readable
    // data at a shifted place is noticed too.
    EXPECT_EQ(file.data().indexOf(data.left(64)), -1);
    // Writing has left the buffer's position at the end; without the seek the reader would start
    // there.
    file.seek(0);
    maintenance::BackupReader reader(file, QStringLiteral("pw"));
    QByteArray back;
    // Reads of 4099 bytes do not line up with the 100000 of the writes, so pieces cross the
    // borders between writes. An empty piece means the end.
    for (QByteArray piece; !(piece = reader.read(4096 + 3)).isEmpty();)
        back += piece;
    EXPECT_EQ(back, data);
}

// Runs each TEST_P above on both kinds; those meant for one kind skip themselves on the other.
// BackupCipherTest is a plain TEST and runs once.
KX_INSTANTIATE_BOTH_KINDS(BackupTest);

} // namespace
} // namespace kx::test
