// Archives built to escape the destination folder, and damaged archives.
// Whatever they hold, nothing may be written outside the destination and a
// failure must leave no partial file behind.

#include "Boxlet.h"
#include "ZipTestSupport.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

namespace kx::test::zip {
namespace {

using Names = std::vector<std::string>;

class HostileArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The destination sits two levels down so that "../" names have
        // somewhere inside the temporary folder to land if they escaped.
        ASSERT_TRUE(QDir(dir.path()).mkpath("a/b/dest"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("outside"));
        dest = dir.file("a/b/dest");
    }
    std::string path(const QString& name) const { return utf8(dir.file(name)); }

    TempDir dir;
    QString dest;
};

TEST_F(HostileArchiveTest, EntriesThatWouldLeaveTheFolderOrAreNotFilesArePassedOver)
{
    struct Case {
        const char* label;
        std::string name;
        uint32_t mode = 0;
        uint32_t dos = 0;
    };
    const std::string absolute = path("outside/escape.txt");
    const Case cases[] = {
        {"parent", "../escape.txt"},
        {"parent twice", "../../escape.txt"},
        {"parent inside a path", "sub/../../escape.txt"},
        {"windows parent", "..\\escape.txt"},
        {"absolute", absolute},
        {"windows absolute", "\\escape.txt"},
        {"drive", "C:\\escape.txt"},
        {"folder", "escape.txt/"},
        {"symlink by mode", "escape.txt", S_IFLNK | 0777},
        {"fifo", "escape.txt", S_IFIFO | 0644},
        {"character device", "escape.txt", S_IFCHR | 0644},
        {"folder by mode", "escape.txt", S_IFDIR | 0755},
        {"folder by DOS attribute", "escape.txt", 0, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("hostile.zip"),
                                             {{c.name, absolute, c.mode, c.dos}, {"inner/ok.txt", "ok"}}));

        EXPECT_TRUE(unZip(path("hostile.zip").c_str(), utf8(dest).c_str(), nullptr));
        EXPECT_EQ(folderEntries(dest), Names{"ok.txt"});
        EXPECT_EQ(readFile(dest + "/ok.txt"), "ok");
        EXPECT_EQ(findByName(dir.path(), "escape.txt"), Names{});
        QDir(dest).removeRecursively();
    }
}

TEST_F(HostileArchiveTest, ArchiveOfOnlyPassedOverEntriesExtractsNothing)
{
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("hostile.zip"), {{"../escape.txt", "x"}, {"/escape.txt", "x"}}));
    EXPECT_FALSE(unZip(path("hostile.zip").c_str(), utf8(dest).c_str(), nullptr));
    EXPECT_EQ(findByName(dir.path(), "escape.txt"), Names{});
}

TEST_F(HostileArchiveTest, SymlinkStoredByInfoZipIsNotCreated)
{
    writeFile(dir.file("outside/secret.txt"), "secret");
    ASSERT_TRUE(QDir(dir.path()).mkpath("src"));
    writeFile(dir.file("src/ok.txt"), "ok");
    ASSERT_EQ(::symlink(path("outside/secret.txt").c_str(), path("src/link.txt").c_str()), 0);
    const ToolResult zip = runTool("zip", {"-q", "-y", dir.file("links.zip"), "link.txt", "ok.txt"}, dir.file("src"));
    ASSERT_EQ(zip.exitCode, 0) << zip.output.toStdString();

    EXPECT_TRUE(unZip(path("links.zip").c_str(), utf8(dest).c_str(), nullptr));
    EXPECT_EQ(folderEntries(dest), Names{"ok.txt"});
    EXPECT_EQ(readFile(dir.file("outside/secret.txt")), "secret");
}

TEST_F(HostileArchiveTest, ExistingLinkAtTheTargetIsReplacedNotFollowed)
{
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("plain.zip"), {{"ok.txt", "from archive"}}));
    struct Case {
        const char* label;
        bool victimExists;
    };
    for (const Case c : {Case{"link to an existing file", true}, Case{"dangling link", false}}) {
        SCOPED_TRACE(c.label);
        const QString victim = dir.file("outside/victim.txt");
        QFile::remove(victim);
        if (c.victimExists)
            writeFile(victim, "original");
        QFile::remove(dest + "/ok.txt");
        ASSERT_EQ(::symlink(utf8(victim).c_str(), utf8(dest + "/ok.txt").c_str()), 0);

        ASSERT_TRUE(unZip(path("plain.zip").c_str(), utf8(dest).c_str(), nullptr));
        struct stat st {};
        ASSERT_EQ(::lstat(utf8(dest + "/ok.txt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(readFile(dest + "/ok.txt"), "from archive");
        EXPECT_EQ(readFile(victim), c.victimExists ? "original" : "<missing>");
    }
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator());
    return bytes;
}

TEST_F(HostileArchiveTest, DamagedArchivesFailWithoutCrashOrLeftovers)
{
    // Random hex compresses to about half, so the middle of the archive is
    // deflated data whatever the header sizes are.
    std::string text;
    for (char c : randomBytes(40000, 7))
        text += "0123456789abcdef"[static_cast<unsigned char>(c) % 16];
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("good.zip"), {{"data.txt", text}}));
    const std::string good = readFile(dir.file("good.zip"));
    const size_t size = good.size();
    std::string flipped = good;
    flipped[size / 2] = static_cast<char>(flipped[size / 2] ^ 0x5A);
    // Flags "encrypted" and "strong encryption" in the directory: a method
    // nobody can decrypt.
    std::string strong = good;
    const size_t central = strong.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    strong[central + 8] = static_cast<char>(strong[central + 8] | 0x41);

    struct Case {
        const char* label;
        std::string bytes;
        bool directoryIntact;
    };
    const Case cases[] = {
        {"first bytes only", good.substr(0, 10), false},
        {"cut in the data", good.substr(0, size / 2), false},
        {"cut before the end record", good.substr(0, size - 22), false},
        {"last byte missing", good.substr(0, size - 1), false},
        {"flipped data byte", flipped, true},
        {"unknown encryption", strong, true},
        {"one random byte", randomBytes(1, 1), false},
        {"random kilobytes", randomBytes(4096, 2), false},
        {"local header then noise", std::string("PK\x03\x04", 4) + randomBytes(2000, 3), false},
        {"end record then noise", std::string("PK\x05\x06", 4) + randomBytes(40, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(dir.file("bad.zip"), c.bytes);
        auto ignore = [](const char*, void*) {};
        EXPECT_EQ(getZipList(path("bad.zip").c_str(), ignore, nullptr), c.directoryIntact);
        EXPECT_FALSE(unZip(path("bad.zip").c_str(), utf8(dest).c_str(), nullptr));
        EXPECT_EQ(folderEntries(dest), Names{});
    }
}

} // namespace
} // namespace kx::test::zip
