// Archives built to escape the destination folder, damaged archives and zip
// bombs. Whatever they hold, nothing may be written outside the destination
// and a failure must leave no partial file behind.

#include "Boxlet.h"
#include "Extract.h"
#include "ZipTestSupport.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <limits>
#include <ostream>
#include <random>

namespace boxlet {

// Feeds crafted, patched and damaged archives to unZip and to boxlet::extractArchive, then checks
// both the result and what lies on disk. Archives come from craftArchive, from the zip program, or
// from changing bytes of a good archive. unZip reports only success or failure, so tests that must
// tell one refusal from another call extractArchive, which takes explicit limits and returns an
// ArchiveOutcome. gtest finds this printer by argument-dependent lookup, so it has to stay in the
// namespace of ArchiveOutcome for failure messages to show names.
void PrintTo(ArchiveOutcome outcome, std::ostream* os)
{
    // Indexed by the enumerator's value, so the names must follow the order of ArchiveOutcome and
    // grow with it; a value past the end would read outside the array.
    static const char* const names[] = {"Extracted", "NothingExtracted", "Failed", "OverlappingEntries", "OverLimit"};
    *os << names[static_cast<int>(outcome)];
}

} // namespace boxlet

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
        // A sibling of the path to the destination, used for absolute entry names and as the
        // target of symbolic links.
        ASSERT_TRUE(QDir(dir.path()).mkpath("outside"));
        dest = dir.file("a/b/dest");
    }
    std::string path(const QString& name) const { return utf8(dir.file(name)); }

    TempDir dir;
    // Exists and is empty when a test starts. Tests that need to see whether extraction creates
    // its folder use a subfolder of it instead.
    QString dest;
};

// A bad entry is skipped without failing the archive: the good entry behind it still comes out and
// unZip returns true. That entry is stored as inner/ok.txt and lands as ok.txt, so folder parts of
// a name are dropped.
TEST_F(HostileArchiveTest, EntriesThatWouldLeaveTheFolderOrAreNotFilesArePassedOver)
{
    struct Case {
        const char* label;
        std::string name;
        // Unix mode with its file type bits; together with the DOS attributes it stays 0 in the
        // cases that are about the name alone.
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
        // The bad entry's content is the absolute path outside. For a symbolic link entry the
        // content is the link's target, so a link created by mistake would point out of the
        // destination.
        ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("hostile.zip"),
                                             {{c.name, absolute, c.mode, c.dos}, {"inner/ok.txt", "ok"}}));

        EXPECT_TRUE(unZip(path("hostile.zip").c_str(), utf8(dest).c_str(), nullptr));
        EXPECT_EQ(folderEntries(dest), Names{"ok.txt"});
        EXPECT_EQ(readFile(dest + "/ok.txt"), "ok");
        // Searches the whole temporary folder, because the names would land in different places:
        // "../escape.txt" in a/b, "../../escape.txt" in a, and the absolute one in outside.
        EXPECT_EQ(findByName(dir.path(), "escape.txt"), Names{});
        // Each round must create ok.txt anew; a copy left from the round before would hide a
        // failure.
        QDir(dest).removeRecursively();
    }
}

TEST_F(HostileArchiveTest, ArchiveOfOnlyPassedOverEntriesExtractsNothing)
{
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("hostile.zip"), {{"../escape.txt", "x"}, {"/escape.txt", "x"}}));
    // The same kind of entries as above, but with no good one beside them: nothing was extracted,
    // so the call reports failure.
    EXPECT_FALSE(unZip(path("hostile.zip").c_str(), utf8(dest).c_str(), nullptr));
    EXPECT_EQ(findByName(dir.path(), "escape.txt"), Names{});
}

TEST_F(HostileArchiveTest, SymlinkStoredByInfoZipIsNotCreated)
{
    writeFile(dir.file("outside/secret.txt"), "secret");
    ASSERT_TRUE(QDir(dir.path()).mkpath("src"));
    writeFile(dir.file("src/ok.txt"), "ok");
    ASSERT_EQ(::symlink(path("outside/secret.txt").c_str(), path("src/link.txt").c_str()), 0);
    // With -y the zip program stores the link itself; without it, link.txt would be an ordinary
    // entry holding the text of secret.txt. Running in src keeps the stored names free of folders.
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
    // Following the link would overwrite the victim in the first case and create it in the second.
    for (const Case c : {Case{"link to an existing file", true}, Case{"dangling link", false}}) {
        SCOPED_TRACE(c.label);
        const QString victim = dir.file("outside/victim.txt");
        QFile::remove(victim);
        if (c.victimExists)
            writeFile(victim, "original");
        // Clears the file extracted in the round before; symlink() fails when the name is already
        // taken.
        QFile::remove(dest + "/ok.txt");
        ASSERT_EQ(::symlink(utf8(victim).c_str(), utf8(dest + "/ok.txt").c_str()), 0);

        ASSERT_TRUE(unZip(path("plain.zip").c_str(), utf8(dest).c_str(), nullptr));
        struct stat st {};
        // lstat looks at the name itself. stat would follow a surviving link and report the victim
        // as a regular file.
        ASSERT_EQ(::lstat(utf8(dest + "/ok.txt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(readFile(dest + "/ok.txt"), "from archive");
        EXPECT_EQ(readFile(victim), c.victimExists ? "original" : "<missing>");
    }
}

// Gives the same bytes on every run, since std::mt19937 has a fixed sequence for a given seed, so
// a failing case can be repeated.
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
    // Each random byte picks one of 16 digits: 4 bits of information in an 8-bit character, hence
    // the half. The cast to unsigned char keeps the index from going negative.
    for (char c : randomBytes(40000, 7))
        text += "0123456789abcdef"[static_cast<unsigned char>(c) % 16];
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("good.zip"), {{"data.txt", text}}));
    const std::string good = readFile(dir.file("good.zip"));
    const size_t size = good.size();
    std::string flipped = good;
    // XOR with a value other than zero is sure to change the byte, and this one lies in the data,
    // so the directory can still be listed.
    flipped[size / 2] = static_cast<char>(flipped[size / 2] ^ 0x5A);
    // Flags "encrypted" and "strong encryption" in the directory: a method
    // nobody can decrypt.
    std::string strong = good;
    const size_t central = strong.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Offset 8 in a central directory record is the low byte of the flags; 0x41 sets bits 0 and 6
    // and leaves the others as they were.
    strong[central + 8] = static_cast<char>(strong[central + 8] | 0x41);

    struct Case {
        const char* label;
        std::string bytes;
        // The expected result of getZipList, which needs a readable directory but not readable
        // data. unZip must fail in either case.
        bool directoryIntact;
    };
    // The end record is 22 bytes long when it has no comment, so cutting 22 bytes removes exactly
    // that record and leaves the directory before it whole.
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
        // dest is not cleared between rounds, so a file left by one case would also show up in the
        // next ones.
        EXPECT_EQ(folderEntries(dest), Names{});
    }
}

using boxlet::ArchiveOutcome;
using boxlet::ExtractLimits;

// Switches one limit off, so that a case tests the other one alone.
constexpr zip_uint64_t kUnlimited = std::numeric_limits<zip_uint64_t>::max();
constexpr size_t kMiB = size_t{1} << 20;

// An archive of `copies` raw copies of the first entry of `seed`, named
// zeros0.bin, zeros1.bin, ...: the entry is compressed once, as a bomb's is.
void craftCopies(const QString& seed, const QString& path, int copies)
{
    int error = 0;
    // libzip reads the data of a source when the new archive is closed, so this archive has to
    // stay open until zip_close(bomb) has returned.
    zip_t* source = zip_open(utf8(seed).c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(source, nullptr) << "libzip error " << error;
    zip_t* bomb = zip_open(utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(bomb, nullptr) << "libzip error " << error;
    for (int i = 0; i < copies; ++i) {
        const std::string name = "zeros" + std::to_string(i) + ".bin";
        // Start 0 and length -1 take the whole entry, and without a recompress flag libzip copies
        // its compressed bytes as they are.
        zip_source_t* copy = zip_source_zip(bomb, source, 0, 0, 0, -1);
        ASSERT_NE(copy, nullptr);
        ASSERT_GE(zip_file_add(bomb, name.c_str(), copy, 0), 0) << zip_strerror(bomb);
    }
    ASSERT_EQ(zip_close(bomb), 0) << zip_strerror(bomb);
    // The seed was only read, so it is closed without writing anything.
    zip_discard(source);
}

TEST_F(HostileArchiveTest, ExtractionStopsAtTheOutputLimits)
{
    // A small first entry, then 2 MiB of zeros in about 2 KiB: 2 MiB + 10
    // bytes of output in all.
    constexpr zip_uint64_t kOutput = 2 * kMiB + 10;
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("bomb.zip"),
                                         {{"first.txt", "first file"}, {"zeros.bin", std::string(2 * kMiB, '\0')}}));
    // The same with the zeros declared as 1000 bytes, in the directory and in
    // the local header: only counting while writing stops it in time.
    std::string lying = readFile(dir.file("bomb.zip"));
    const std::vector<size_t> records = centralRecords(lying);
    ASSERT_EQ(records.size(), 2u);
    // The size is stored twice. The directory record also holds the offset of the local header,
    // which the next line reads to find the second copy.
    writeLe(lying, records[1] + kCentralUncompressedSize, 4, 1000);
    writeLe(lying, readLe(lying, records[1] + kCentralLocalHeader, 4) + kLocalUncompressedSize, 4, 1000);
    writeFile(dir.file("lying.zip"), lying);

    struct Case {
        const char* label;
        const char* archive;
        // In order: the absolute limit in bytes, the allowed ratio of output to archive size, and
        // an allowance added to that product.
        ExtractLimits limits;
        ArchiveOutcome outcome;
        Names written; // empty: the destination is not even created
    };
    // The ratio case allows 10 times about 2 KiB plus 1 MiB, well under the 2 MiB declared, so it
    // is refused before writing. The lying archive declares 10 + 1000 bytes, passes that check
    // against 1 MiB and writes first.txt; zeros.bin then crosses the limit and its partial file
    // must go.
    const Case cases[] = {
        {"within both limits", "bomb.zip", {kOutput + 1, 2000, 0}, ArchiveOutcome::Extracted,
         {"first.txt", "zeros.bin"}},
        {"exactly the absolute limit", "bomb.zip", {kOutput, kUnlimited, 0}, ArchiveOutcome::Extracted,
         {"first.txt", "zeros.bin"}},
        {"declared one byte over the absolute limit", "bomb.zip", {kOutput - 1, kUnlimited, 0},
         ArchiveOutcome::OverLimit, {}},
        {"declared over the ratio and allowance", "bomb.zip", {kUnlimited, 10, kMiB}, ArchiveOutcome::OverLimit, {}},
        {"declared sizes lie: stopped while writing", "lying.zip", {kMiB, kUnlimited, 0}, ArchiveOutcome::OverLimit,
         {"first.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp has already made dest, so only a folder below it can show whether extractArchive
        // created its destination.
        const QString out = dest + "/out";
        EXPECT_EQ(boxlet::extractArchive(path(c.archive).c_str(), utf8(out).c_str(), nullptr, c.limits), c.outcome);
        if (c.written.empty()) {
            EXPECT_FALSE(QFileInfo::exists(out));
        } else {
            EXPECT_EQ(folderEntries(out), c.written); // no temporary file either
        }
        if (c.outcome == ArchiveOutcome::Extracted) {
            EXPECT_EQ(readFile(out + "/zeros.bin"), std::string(2 * kMiB, '\0'));
        }
        QDir(out).removeRecursively();
    }
}

TEST_F(HostileArchiveTest, UnZipRefusesABombByItsDefaultLimits)
{
    // 8 MiB of zeros in about 8 KiB stays within the allowance; twelve raw
    // copies of it (96 MiB from about 100 KiB) pass 200 times the archive
    // plus 64 MiB.
    struct Case {
        const char* label;
        int copies;
        bool extracted;
    };
    ASSERT_NO_FATAL_FAILURE(craftArchive(dir.file("seed.zip"), {{"zeros.bin", std::string(8 * kMiB, '\0')}}));
    // One copy gives 8 MiB, below the 64 MiB allowance. For twelve, 200 times 100 KiB is about 20
    // MiB, so the limit is near 84 MiB and 96 MiB exceed it.
    for (const Case c : {Case{"one copy", 1, true}, Case{"twelve copies", 12, false}}) {
        SCOPED_TRACE(c.label);
        // A fatal assertion inside craftCopies only leaves that function; the wrapper makes it end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(craftCopies(dir.file("seed.zip"), dir.file("bomb.zip"), c.copies));
        EXPECT_EQ(unZip(path("bomb.zip").c_str(), utf8(dest).c_str(), nullptr), c.extracted);
        EXPECT_EQ(folderEntries(dest), c.extracted ? Names{"zeros0.bin"} : Names{});
        QDir(dest).removeRecursively();
    }
    // No archive size makes the limit wrap around to a small number.
    EXPECT_EQ(boxlet::kDefaultLimits.outputLimit(std::numeric_limits<zip_uint64_t>::max()), zip_uint64_t{4} << 30);
}

TEST_F(HostileArchiveTest, ArchivesWhoseEntriesShareStoredDataAreRefused)
{
    // Three equal entries stored one after the other; each case patches the
    // central directory the way a bomb would.
    const std::string content = "the same content in every entry";
    ASSERT_NO_FATAL_FAILURE(
        craftArchive(dir.file("plain.zip"), {{"a.txt", content}, {"b.txt", content}, {"c.txt", content}}));
    const std::string plain = readFile(dir.file("plain.zip"));
    const std::vector<size_t> records = centralRecords(plain);
    ASSERT_EQ(records.size(), 3u);
    const uint32_t firstHeader = readLe(plain, records[0] + kCentralLocalHeader, 4);
    // Works on a copy, so the cases do not affect one another. Every field is written 4 bytes
    // wide, which fits both the header offset and the compressed size.
    const auto patched = [&](std::initializer_list<std::pair<size_t, uint32_t>> fields) {
        std::string bytes = plain;
        for (const auto& [at, value] : fields)
            writeLe(bytes, at, 4, value);
        return bytes;
    };

    struct Case {
        const char* label;
        std::string bytes;
        ArchiveOutcome outcome;
    };
    // The first case guards against too strict a check: entries that touch without sharing a byte
    // are normal. One extra byte of compressed size makes a.txt reach into the local header of
    // b.txt. An offset equal to the file size leaves no header to read, so that is a plain failure
    // and not an overlap.
    const Case cases[] = {
        {"entries side by side", plain, ArchiveOutcome::Extracted},
        {"every record points at the first local header",
         patched({{records[1] + kCentralLocalHeader, firstHeader}, {records[2] + kCentralLocalHeader, firstHeader}}),
         ArchiveOutcome::OverlappingEntries},
        {"compressed data one byte into the next entry",
         patched({{records[0] + kCentralCompressedSize, readLe(plain, records[0] + kCentralCompressedSize, 4) + 1}}),
         ArchiveOutcome::OverlappingEntries},
        {"local header past the end of the file",
         patched({{records[2] + kCentralLocalHeader, static_cast<uint32_t>(plain.size())}}), ArchiveOutcome::Failed},
    };
    const Names all{"a.txt", "b.txt", "c.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(dir.file("hostile.zip"), c.bytes);
        const bool extracted = c.outcome == ArchiveOutcome::Extracted;
        const QString out = dest + "/out";
        EXPECT_EQ(boxlet::extractArchive(path("hostile.zip").c_str(), utf8(out).c_str(), nullptr,
                                         boxlet::kDefaultLimits),
                  c.outcome);
        // The refused archives must be recognised before the destination is created.
        EXPECT_EQ(QFileInfo::exists(out), extracted);
        QDir(out).removeRecursively();
        // The same bytes go through the public function, which has to agree although it cannot say
        // why it refused.
        EXPECT_EQ(unZip(path("hostile.zip").c_str(), utf8(dest).c_str(), nullptr), extracted);
        EXPECT_EQ(folderEntries(dest), extracted ? all : Names{});
        // After a refusal the folder lists no names, so the loop does nothing; otherwise it checks
        // the content of the three files.
        for (const std::string& name : folderEntries(dest))
            EXPECT_EQ(readFile(dest + "/" + QString::fromStdString(name)), content);
        QDir(dest).removeRecursively();
    }
}

} // namespace
} // namespace kx::test::zip
