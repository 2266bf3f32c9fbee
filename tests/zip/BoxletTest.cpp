// Behaviour of the five functions on archives Boxlet writes itself.

#include "Boxlet.h"
#include "ZipTestSupport.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kx::test::zip {
namespace {

using Names = std::vector<std::string>;

// Runs zipFile, zipList, unZip, getZipList and getFirstZipFileName on real files and checks them
// by listing entries and reading bytes back. Inputs go into src through source(), while archives
// and extracted files lie beside that folder. gtest builds a new fixture, and with it a new
// TempDir, for each test. Setup steps that later lines depend on mostly use ASSERT, which ends the
// test; checks inside the case loops mostly use EXPECT, so one failed case does not hide the next.
class BoxletTest : public ::testing::Test {
protected:
    // Writes `name` with `content` into the source folder and returns its path.
    QString source(const QString& name, const std::string& content)
    {
        // A second call with the same name writes to the same path, which lets a test change a
        // file's content between two zip calls.
        const QString path = dir.file("src/" + name);
        writeFile(path, content);
        return path;
    }
    // Returns by value, so path(...).c_str() lasts until the end of the full expression. That is
    // enough for a direct call, but a pointer kept in an array needs a named string behind it.
    std::string path(const QString& name) const { return utf8(dir.file(name)); }

    // A fatal failure here makes gtest skip the test body, so no test runs without its source
    // folder.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath("src")); }

    TempDir dir;
};

TEST_F(BoxletTest, ZipFileOntoAnExistingArchiveLeavesOnlyTheNewEntry)
{
    const std::string a = utf8(source("a.txt", "A")), b = utf8(source("b.txt", "B"));
    // zipList takes no count; the nullptr ends the list.
    const char* both[] = {a.c_str(), b.c_str(), nullptr};
    ASSERT_TRUE(zipList(both, path("out.zip").c_str(), nullptr));
    ASSERT_EQ(listNames(dir.file("out.zip")), (Names{"a.txt", "b.txt"}));

    // zipFile starts the archive afresh where zipList would add to it: a.txt and b.txt are gone
    // afterwards.
    ASSERT_TRUE(zipFile(utf8(source("c.txt", "C")).c_str(), path("out.zip").c_str(), nullptr));
    EXPECT_EQ(listNames(dir.file("out.zip")), Names{"c.txt"});
}

// A failed zipFile also costs the caller an archive that was there before: old.zip exists when the
// call starts and is gone when it returns false.
TEST_F(BoxletTest, ZipFileFailuresLeaveNoArchive)
{
    struct Case {
        const char* label;
        QString source;
        QString archive;
        bool archiveExistsBefore;
    };
    const QString present = source("present.txt", "x");
    const Case cases[] = {
        {"missing source", dir.file("src/none.txt"), dir.file("out.zip"), false},
        {"missing source replaces an old archive", dir.file("src/none.txt"), dir.file("old.zip"), true},
        {"source is a folder", dir.file("src"), dir.file("out.zip"), false},
        {"archive folder missing", present, dir.file("nofolder/out.zip"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this first successful call the old archive would not exist, and the final check
        // would pass for the wrong reason.
        if (c.archiveExistsBefore) {
            ASSERT_TRUE(zipFile(utf8(present).c_str(), utf8(c.archive).c_str(), nullptr));
        }
        EXPECT_FALSE(zipFile(utf8(c.source).c_str(), utf8(c.archive).c_str(), nullptr));
        EXPECT_FALSE(QFile::exists(c.archive));
    }
}

// The archive starts as a.txt, then receives b.txt, a path that does not exist and a.txt again.
// The result is a.txt, b.txt: the replaced entry keeps its place, and the unreadable path neither
// fails the call nor stops the files after it.
TEST_F(BoxletTest, ZipListAddsToAnArchiveAndReplacesSameNamedEntries)
{
    const std::string a = utf8(source("a.txt", "old A"));
    ASSERT_TRUE(zipFile(a.c_str(), path("out.zip").c_str(), nullptr));

    const std::string b = utf8(source("b.txt", "B"));
    // This is the same path as a with new bytes in the file; the entry made above still holds "old
    // A".
    const std::string newA = utf8(source("a.txt", "new A"));
    const std::string missing = path("src/missing.txt");
    const char* more[] = {b.c_str(), missing.c_str(), newA.c_str(), nullptr};
    ASSERT_TRUE(zipList(more, path("out.zip").c_str(), nullptr));

    EXPECT_EQ(listNames(dir.file("out.zip")), (Names{"a.txt", "b.txt"}));
    ASSERT_TRUE(unZip(path("out.zip").c_str(), path("dest").c_str(), nullptr));
    EXPECT_EQ(readFile(dir.file("dest/a.txt")), "new A");
    EXPECT_EQ(readFile(dir.file("dest/b.txt")), "B");
}

TEST_F(BoxletTest, ZipListWithoutAnyReadableFileLeavesTheArchiveAlone)
{
    const std::string a = utf8(source("a.txt", "A"));
    ASSERT_TRUE(zipFile(a.c_str(), path("out.zip").c_str(), nullptr));
    // Comparing the whole archive byte for byte also catches a rewrite that would keep the same
    // entries.
    const std::string before = readFile(dir.file("out.zip"));

    const std::string missing = path("src/missing.txt");
    const char* none[] = {missing.c_str(), nullptr};
    const char* empty[] = {nullptr};
    EXPECT_FALSE(zipList(none, path("out.zip").c_str(), nullptr));
    EXPECT_FALSE(zipList(empty, path("out.zip").c_str(), nullptr));
    EXPECT_FALSE(zipList(none, path("new.zip").c_str(), nullptr));
    EXPECT_EQ(readFile(dir.file("out.zip")), before);
    EXPECT_FALSE(QFile::exists(dir.file("new.zip")));
}

TEST_F(BoxletTest, ChineseNamesSurviveARoundTrip)
{
    struct Case {
        QString name;
        std::string content;
        const char* password;
    };
    // The empty files check that a zero-length entry still carries its name and, with a password,
    // its encryption flag.
    const Case cases[] = {
        {"凯迅订单.txt", "订单 1001\n数量 3\n", nullptr},
        {"凯迅订单.txt", "订单 1001\n数量 3\n", "密码pw"},
        {"空.fr3", "", nullptr},
        {"空.fr3", "", "pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.name) + (c.password ? " with password" : ""));
        const QString archive = dir.file("round.zip");
        ASSERT_TRUE(zipFile(utf8(source(c.name, c.content)).c_str(), utf8(archive).c_str(), c.password));

        // utf8() yields a std::string, so EXPECT_EQ compares text here; against a plain literal it
        // would compare pointers, hence EXPECT_STREQ elsewhere.
        EXPECT_EQ(getFirstZipFileName(utf8(archive).c_str()), utf8(c.name));
        EXPECT_EQ(listNames(archive), Names{utf8(c.name)});
        // In the entry's general purpose flags, bit 11 (0x0800) marks the name as UTF-8 and bit 0
        // (0x0001) marks the data as encrypted.
        EXPECT_TRUE(firstEntryFlags(archive) & 0x0800) << "UTF-8 flag missing";
        EXPECT_EQ(bool(firstEntryFlags(archive) & 0x0001), c.password != nullptr) << "encryption flag";

        const QString dest = dir.file("round-out");
        ASSERT_TRUE(unZip(utf8(archive).c_str(), utf8(dest).c_str(), c.password));
        EXPECT_EQ(readFile(dest + "/" + c.name), c.content);
        // Removes the output so that the next case cannot pass on a file this one extracted;
        // round.zip needs no such step because zipFile replaces it.
        QDir(dest).removeRecursively();
    }
}

TEST_F(BoxletTest, UnZipReplacesExistingFilesAndWritesMode0644)
{
    ASSERT_TRUE(zipFile(utf8(source("a.txt", "from archive")).c_str(), path("out.zip").c_str(), nullptr));
    ASSERT_TRUE(QDir(dir.path()).mkpath("dest"));
    // The old text has 24 characters and the new one 12, so writing over it without truncating
    // would leave a visible tail.
    writeFile(dir.file("dest/a.txt"), "older and longer content");
    // Starts from a mode other than the expected 0644, so the check below fails if unZip keeps the
    // old file's permissions.
    ASSERT_EQ(::chmod(path("dest/a.txt").c_str(), 0600), 0);

    ASSERT_TRUE(unZip(path("out.zip").c_str(), path("dest").c_str(), nullptr));
    EXPECT_EQ(readFile(dir.file("dest/a.txt")), "from archive");
    struct stat st {};
    ASSERT_EQ(::stat(path("dest/a.txt").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(folderEntries(dir.file("dest")), Names{"a.txt"}) << "no temporary file may remain";
}

TEST_F(BoxletTest, UnZipCreatesTheDestinationWithItsParents)
{
    ASSERT_TRUE(zipFile(utf8(source("a.txt", "A")).c_str(), path("out.zip").c_str(), nullptr));
    // None of x, x/y and x/y/z exists yet, and the trailing slash must not disturb the path.
    ASSERT_TRUE(unZip(path("out.zip").c_str(), path("x/y/z/").c_str(), nullptr));
    EXPECT_EQ(readFile(dir.file("x/y/z/a.txt")), "A");
}

TEST_F(BoxletTest, WrongOrMissingPasswordFailsAndKeepsTheOldFile)
{
    const std::string content(20000, 'k');
    ASSERT_TRUE(zipFile(utf8(source("凯迅订单.txt", content)).c_str(), path("secret.zip").c_str(), "right"));
    const QString dest = dir.file("dest");
    ASSERT_TRUE(QDir(dir.path()).mkpath("dest"));
    writeFile(dest + "/凯迅订单.txt", "old");

    // The cast gives every element the type const char*; a bare nullptr would stop the compiler
    // from deducing the list's type. "RIGHT" and "right " check that case and trailing spaces
    // count.
    for (const char* password : {static_cast<const char*>(nullptr), "", "wrong", "RIGHT", "right "}) {
        SCOPED_TRACE(password ? password : "(null)");
        EXPECT_FALSE(unZip(path("secret.zip").c_str(), utf8(dest).c_str(), password));
        EXPECT_EQ(folderEntries(dest), Names{"凯迅订单.txt"}) << "no temporary file may remain";
        EXPECT_EQ(readFile(dest + "/凯迅订单.txt"), "old");
    }
    // Succeeding after five refusals shows that the password caused them and not a broken archive,
    // and that the old file is replaced once extraction works.
    EXPECT_TRUE(unZip(path("secret.zip").c_str(), utf8(dest).c_str(), "right"));
    EXPECT_EQ(readFile(dest + "/凯迅订单.txt"), content);
}

TEST_F(BoxletTest, ReadingFunctionsReportMissingAndEmptyArchives)
{
    writeFile(dir.file("empty.zip"), "");
    ASSERT_TRUE(zipFile(utf8(source("a.txt", "A")).c_str(), path("ok.zip").c_str(), nullptr));
    auto ignore = [](const char*, void*) {};
    // A path that does not exist, a file of zero bytes and a folder must all be reported alike.
    for (const char* name : {"missing.zip", "empty.zip", "src"}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(getFirstZipFileName(path(name).c_str()), "");
        EXPECT_FALSE(getZipList(path(name).c_str(), ignore, nullptr));
        EXPECT_FALSE(unZip(path(name).c_str(), path("dest").c_str(), nullptr));
        EXPECT_FALSE(QFile::exists(dir.file("dest"))) << "a failed call creates no folder";
    }
    // ok.zip is a good archive, so the null callback alone makes this call fail.
    EXPECT_FALSE(getZipList(path("ok.zip").c_str(), nullptr, nullptr));
    EXPECT_STREQ(getFirstZipFileName(nullptr), "");
    EXPECT_FALSE(unZip(nullptr, path("dest").c_str(), nullptr));
    EXPECT_FALSE(zipFile(nullptr, path("x.zip").c_str(), nullptr));
    EXPECT_FALSE(zipList(nullptr, path("x.zip").c_str(), nullptr));
}

TEST_F(BoxletTest, ArchiveWithoutEntriesListsNothingAndExtractsNothing)
{
    // The end-of-central-directory record alone is a valid archive with no entry.
    writeFile(dir.file("none.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    int calls = 0;
    // The last argument comes back as the callback's second one, which is how a lambda without
    // captures reaches the counter. Listing no entries counts as success, while extracting none,
    // below, counts as failure.
    EXPECT_TRUE(getZipList(path("none.zip").c_str(), [](const char*, void* n) { ++*static_cast<int*>(n); }, &calls));
    EXPECT_EQ(calls, 0);
    EXPECT_STREQ(getFirstZipFileName(path("none.zip").c_str()), "");
    EXPECT_FALSE(unZip(path("none.zip").c_str(), path("dest").c_str(), nullptr));
}

TEST_F(BoxletTest, UnflaggedNamesAreReadAsGbkUnlessWellFormedUtf8)
{
    struct Case {
        const char* label;
        std::string rawName;
        std::string expected;
    };
    // In GBK, "联通" is C1 AA CD A8, which has the bit pattern of two two-byte UTF-8 sequences. C1
    // AA would decode to 0x6A, a plain "j", so it is overlong; a check of the bit pattern alone
    // would take the name for UTF-8.
    const Case cases[] = {
        {"GBK", toGbk("凯迅订单.txt"), "凯迅订单.txt"},
        {"GBK with a lead byte UTF-8 only allows overlong", toGbk("联通.txt"), "联通.txt"},
        {"GBK short", toGbk("空.fr3"), "空.fr3"},
        {"UTF-8 as Info-ZIP writes it on Linux", "凯迅订单.txt", "凯迅订单.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString archive = dir.file("unflagged.zip");
        ASSERT_NO_FATAL_FAILURE(craftArchive(archive, {{c.rawName, "订单"}, {"plain.txt", "p"}}));
        // With the flag set, the name would be declared UTF-8 and the guess between the two
        // encodings would not be tested.
        ASSERT_FALSE(firstEntryFlags(archive) & 0x0800) << "the crafted entry must lack the UTF-8 flag";

        EXPECT_EQ(listNames(archive), (Names{c.expected, "plain.txt"}));
        EXPECT_EQ(getFirstZipFileName(utf8(archive).c_str()), c.expected);
        const QString dest = dir.file("unflagged-out");
        ASSERT_TRUE(unZip(utf8(archive).c_str(), utf8(dest).c_str(), nullptr));
        EXPECT_EQ(readFile(dest + "/" + QString::fromStdString(c.expected)), "订单");
        QDir(dest).removeRecursively();
    }
}

TEST_F(BoxletTest, ZipListReplacesAGbkNamedEntryAndNamesItInUtf8)
{
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("gbk.zip"), {{toGbk("凯迅订单.txt"), "old"}, {"plain.txt", "p"}}));
    const std::string again = utf8(source("凯迅订单.txt", "new"));
    const char* sources[] = {again.c_str(), nullptr};
    // The match has to be made on the decoded name: the stored GBK bytes differ from the UTF-8
    // ones, so a comparison of raw bytes would add a third entry.
    ASSERT_TRUE(zipList(sources, path("gbk.zip").c_str(), nullptr));

    EXPECT_EQ(listNames(dir.file("gbk.zip")), (Names{"凯迅订单.txt", "plain.txt"}));
    EXPECT_TRUE(firstEntryFlags(dir.file("gbk.zip")) & 0x0800);
    ASSERT_TRUE(unZip(path("gbk.zip").c_str(), path("dest").c_str(), nullptr));
    EXPECT_EQ(readFile(dir.file("dest/凯迅订单.txt")), "new");
}

} // namespace
} // namespace kx::test::zip
