// Record attachments: zipped files in crm_blob under (link name, code, photo flag).

#include "data/AttachmentStore.h"
#include "data/CommonRoutines.h"
#include "data/Session.h"
#include "support/DbTest.h"
#include "support/Files.h"
#include "zip/Boxlet.h"

#include <QDir>
#include <QFile>

using namespace kx;
using namespace kx::db;

namespace {



// LoadFileToBlob and SaveBlobToFile take no connection, so the fixture opens the program's main
// connection on the test's own database. The tests then look at the rows through conn(). AppDir
// and TmpDir both lie in a folder private to the test.
class AttachmentStoreTest : public test::DbTest {
protected:
    void SetUp() override
    {
        // The base class comes first because database() is used below; TearDown goes the other way
        // round and closes the main connection before the base class cleans up.
        DbTest::SetUp();
        session().AppDir = dir_.path() + QLatin1Char('/');
        // Only named, not created. A test that needs the folder beforehand makes it itself.
        session().TmpDir = dir_.file(QStringLiteral("tmp"));
        db::mainConnection().open(database().params());
    }
    void TearDown() override
    {
        db::mainConnection().close();
        DbTest::TearDown();
    }
    // What scratch files are left in TmpDir.
    QStringList scratchLeft() const
    {
        // Hidden entries are listed too, so a leftover cannot hide behind a leading dot. A folder
        // that does not exist gives an empty list.
        return QDir(session().TmpDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Counts the whole table, so the numbers in the tests rely on it being empty at the start.
    qint64 rows() { return db::value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM crm_blob"))); }

    test::TempDir dir_;
    const QString link_ = QStringLiteral("CRM_STAFFFILE");
};

TEST_P(AttachmentStoreTest, StoringTwiceReplacesAndExtractsTheNewFile)
{
    const QString first = dir_.file(QStringLiteral("照片一.png"));
    const QString second = dir_.file(QStringLiteral("照片二.png"));
    // Size and fill byte differ between the two files, so the extracted content tells which one
    // was stored.
    EXPECT_TRUE(test::writeBytes(first, QByteArray(5000, 'a')));
    EXPECT_TRUE(test::writeBytes(second, QByteArray(7000, 'b')));

    ASSERT_TRUE(LoadFileToBlob(link_, QStringLiteral("S1"), QStringLiteral("1"), first, false));
    ASSERT_TRUE(LoadFileToBlob(link_, QStringLiteral("S1"), QStringLiteral("1"), second, true));
    ASSERT_TRUE(LoadFileToBlob(link_, QStringLiteral("S2"), QStringLiteral("1"), first, false));
    // Three stores, two rows: the second S1 replaced the first, and S2 has its own row because the
    // code is part of the key.
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second)) << "the delete-source flag removes the source";
    EXPECT_TRUE(scratchLeft().isEmpty()) << "the scratch archive is removed";

    ResultSet rs = conn().query(QStringLiteral("SELECT * FROM crm_blob WHERE bLinkCode = ?"), {QStringLiteral("S1")});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs[QStringLiteral("bLinkFileName")].toString(), QStringLiteral("照片二.png"));
    EXPECT_EQ(rs[QStringLiteral("bCompressStyle")].toInt(), 1);
    EXPECT_EQ(rs[QStringLiteral("bIsPhoto")].toString(), QStringLiteral("1"));
    // "PK" are the first two bytes of a zip archive, so the column holds the zipped file and not
    // the plain one.
    EXPECT_TRUE(rs[QStringLiteral("bBlob")].toBytes().startsWith("PK"));

    // Neither `out` nor `deeper` exists yet; extracting has to create the whole path.
    const QString out = dir_.file(QStringLiteral("out/deeper"));
    QString path;
    ASSERT_TRUE(SaveBlobToFile(link_, QStringLiteral("S1"), QStringLiteral("1"), out, &path));
    EXPECT_EQ(path, out + QStringLiteral("/照片二.png"));
    EXPECT_EQ(test::readBytes(path), QByteArray(7000, 'b'));

    // Empty folder means TmpDir.
    ASSERT_TRUE(SaveBlobToFile(link_, QStringLiteral("S2"), QStringLiteral("1"), QString(), &path));
    EXPECT_EQ(path, session().TmpDir + QStringLiteral("/照片一.png"));
    EXPECT_EQ(test::readBytes(path), QByteArray(5000, 'a'));
}

TEST_P(AttachmentStoreTest, NothingStoredOrNullBlobGivesFalseAndNoFile)
{
    // Preset so that the check below shows the output path is cleared on failure and not just left
    // untouched.
    QString path = QStringLiteral("stale");
    EXPECT_FALSE(SaveBlobToFile(link_, QStringLiteral("none"), QStringLiteral("1"), dir_.file(QStringLiteral("o")), &path));
    EXPECT_TRUE(path.isEmpty());

    // bBlob is left out and so stays NULL: the row is found, but there is nothing to extract.
    conn().execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode, bIsPhoto, bLinkFileName) VALUES (?, ?, ?, ?)"),
                   {link_, QStringLiteral("S9"), QStringLiteral("1"), QStringLiteral("x.png")});
    EXPECT_FALSE(SaveBlobToFile(link_, QStringLiteral("S9"), QStringLiteral("1"), dir_.file(QStringLiteral("o")), &path));
    EXPECT_FALSE(QFile::exists(dir_.file(QStringLiteral("o/x.png"))));
}

TEST_P(AttachmentStoreTest, ArchiveUnderAnotherNameStillExtractsAndReportsTheStoredName)
{
    const QString other = dir_.file(QStringLiteral("other.fr3"));
    EXPECT_TRUE(test::writeBytes(other, "template"));
    const QString archive = dir_.file(QStringLiteral("a.zip"));
    // zipFile takes plain char paths, hence encodeName, which converts to the encoding Qt uses for
    // file names on the platform.
    ASSERT_TRUE(zipFile(QFile::encodeName(other).constData(), QFile::encodeName(archive).constData(), nullptr));
    conn().execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode, bIsPhoto, bLinkFileName, bBlob, bCompressStyle) "
                                  "VALUES (?, ?, ?, ?, ?, 1)"),
                   {QStringLiteral("CRM_SALESORDERPRINT"), QStringLiteral("00000000"), QStringLiteral("0"), QStringLiteral("空.fr3"),
                    test::readBytes(archive)});
    QString path;
    const QString out = dir_.file(QStringLiteral("report"));
    ASSERT_TRUE(SaveBlobToFile(QStringLiteral("CRM_SALESORDERPRINT"), QStringLiteral("00000000"), QStringLiteral("0"), out, &path));
    // The reported path is built from the stored name, while the content lands under the name
    // inside the archive. With 空.fr3 stored and other.fr3 zipped, the two differ.
    EXPECT_EQ(path, out + QStringLiteral("/空.fr3"));
    EXPECT_EQ(test::readBytes(out + QStringLiteral("/other.fr3")), QByteArray("template"));
}

TEST_P(AttachmentStoreTest, StoredNameCannotPointOutsideTheFolder)
{
    const QString src = dir_.file(QStringLiteral("p.png"));
    EXPECT_TRUE(test::writeBytes(src, "png"));
    ASSERT_TRUE(LoadFileToBlob(link_, QStringLiteral("S1"), QStringLiteral("1"), src, false));
    // No WHERE is needed, as the table holds just the row stored above.
    conn().execute(QStringLiteral("UPDATE crm_blob SET bLinkFileName = ?"), {QStringLiteral("../../escape.png")});
    QString path;
    const QString out = dir_.file(QStringLiteral("safe"));
    ASSERT_TRUE(SaveBlobToFile(link_, QStringLiteral("S1"), QStringLiteral("1"), out, &path));
    // Only the last part of the stored name is kept: "../../escape.png" is reported as escape.png
    // directly under `out`.
    EXPECT_EQ(path, out + QStringLiteral("/escape.png"));
}

TEST_P(AttachmentStoreTest, MissingSourceIsLoggedAndLeavesTheStoredFile)
{
    const QString src = dir_.file(QStringLiteral("keep.png"));
    EXPECT_TRUE(test::writeBytes(src, "old"));
    ASSERT_TRUE(LoadFileToBlob(link_, QStringLiteral("S1"), QStringLiteral("1"), src, false));
    EXPECT_FALSE(LoadFileToBlob(link_, QStringLiteral("S1"), QStringLiteral("1"), dir_.file(QStringLiteral("gone.png")), false));
    // The failed call used the same link, code and flag as the first, so the old row must not be
    // removed before the new file has proved readable.
    EXPECT_EQ(value::toText(conn().scalar(QStringLiteral("SELECT bLinkFileName FROM crm_blob"))), QStringLiteral("keep.png"));
    QFile log(errorLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Looks at the first line only, so this failure has to be the first entry in the log.
    EXPECT_TRUE(log.readLine().startsWith("LoadFileToBlob"));
}

// Another program instance on the same program folder has its scratch
// archive (the name every instance once shared) in TmpDir: storing and
// extracting neither touch it nor leave anything of their own.
TEST_P(AttachmentStoreTest, ScratchArchiveIsPrivateToTheCall)
{
    ASSERT_TRUE(QDir().mkpath(session().TmpDir));
    const QString othersArchive = session().TmpDir + QStringLiteral("/tmp.zip");
    // The content is not a zip archive, so a call that picked this file up by mistake would fail
    // to extract from it.
    EXPECT_TRUE(test::writeBytes(othersArchive, "another instance's archive"));
    const QString src = dir_.file(QStringLiteral("p.png"));
    EXPECT_TRUE(test::writeBytes(src, "png"));

    ASSERT_TRUE(LoadFileToBlob(link_, QStringLiteral("S1"), QStringLiteral("1"), src, false));
    QString path;
    ASSERT_TRUE(SaveBlobToFile(link_, QStringLiteral("S1"), QStringLiteral("1"), dir_.file(QStringLiteral("o")), &path));
    EXPECT_EQ(test::readBytes(path), QByteArray("png"));
    EXPECT_EQ(test::readBytes(othersArchive), QByteArray("another instance's archive"));
    // Exactly the other instance's file remains: nothing was added, and it was not removed.
    EXPECT_EQ(scratchLeft(), QStringList{QStringLiteral("tmp.zip")});
}

// Runs every TEST_P above once per database kind; without an instantiation gtest would not run
// them.
KX_INSTANTIATE_BOTH_KINDS(AttachmentStoreTest);

} // namespace
