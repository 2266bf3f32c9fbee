// Boxlet against the archivers people actually use: Info-ZIP and 7-Zip, in
// both directions, with and without the traditional password.

#include "Boxlet.h"
#include "ZipTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kx::test::zip {
namespace {

using Names = std::vector<std::string>;

// 7-Zip refuses to encrypt with a password outside ASCII, so its cases use
// a plain one.
const char* const kPassword = "凯迅pw1";
const char* const kAsciiPassword = "Kx-2024pw";

// The files every case packs: a Chinese name with content, an empty file and
// an ASCII name.
struct Sample {
    QString name;
    std::string content;
};
const Sample kSamples[] = {
    {"凯迅订单.txt", "订单 1001\n金额 88.50\n"},
    {"空.fr3", ""},
    {"plain.bin", std::string("\0\x01\xFF binary", 10)},
};

// An archiver family with the arguments to pack (the archive and the files
// follow) and to unpack (the test adds the archive and the destination).
struct Archiver {
    const char* label;
    QString packer;
    QStringList packArguments;
    QString unpacker;
    QStringList unpackArguments;
    const char* password;
};
const Archiver kArchivers[] = {
    {"Info-ZIP", "zip", {"-q", "-9"}, "unzip", {"-q", "-o"}, nullptr},
    {"Info-ZIP with password", "zip", {"-q", "-9", "-P", kPassword}, "unzip", {"-q", "-o", "-P", kPassword},
     kPassword},
    // -fz writes Zip64 records even for small files: sizes, offsets and the
    // directory's place are then read from the Zip64 fields.
    {"Info-ZIP with Zip64 records", "zip", {"-q", "-9", "-fz"}, "unzip", {"-q", "-o"}, nullptr},
    {"7-Zip", "7z", {"a", "-tzip", "-bso0"}, "7z", {"x", "-y", "-bso0"}, nullptr},
    {"7-Zip with password", "7z", {"a", "-tzip", "-bso0", QString("-p") + kAsciiPassword}, "7z",
     {"x", "-y", "-bso0", QString("-p") + kAsciiPassword}, kAsciiPassword},
};

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("src"));
        for (const Sample& s : kSamples)
            writeFile(dir.file("src/" + s.name), s.content);
    }

    QStringList sampleNames() const
    {
        QStringList names;
        for (const Sample& s : kSamples)
            names << s.name;
        return names;
    }

    Names sortedSampleNames() const
    {
        Names names;
        for (const Sample& s : kSamples)
            names.push_back(utf8(s.name));
        std::sort(names.begin(), names.end());
        return names;
    }

    void expectSamplesIn(const QString& folder)
    {
        EXPECT_EQ(folderEntries(folder), sortedSampleNames());
        for (const Sample& s : kSamples)
            EXPECT_EQ(readFile(folder + "/" + s.name), s.content) << utf8(s.name);
    }

    TempDir dir;
};

TEST_F(InteropTest, BoxletReadsArchivesOfTheCommonArchivers)
{
    for (const Archiver& c : kArchivers) {
        SCOPED_TRACE(c.label);
        const QString archive = dir.file("tool.zip");
        QFile::remove(archive);
        const ToolResult made =
            runTool(c.packer, QStringList(c.packArguments) << archive << sampleNames(), dir.file("src"));
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        EXPECT_EQ(bool(firstEntryFlags(archive) & 0x0001), c.password != nullptr) << "encryption flag";

        Names listed = listNames(archive);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, sortedSampleNames());
        const QString dest = dir.file("out");
        EXPECT_TRUE(unZip(utf8(archive).c_str(), utf8(dest).c_str(), c.password));
        expectSamplesIn(dest);
        QDir(dest).removeRecursively();
    }
}

TEST_F(InteropTest, CommonArchiversReadBoxletArchives)
{
    std::vector<std::string> paths;
    for (const Sample& s : kSamples)
        paths.push_back(utf8(dir.file("src/" + s.name)));
    std::vector<const char*> sources;
    for (const std::string& p : paths)
        sources.push_back(p.c_str());
    sources.push_back(nullptr);

    for (const Archiver& c : kArchivers) {
        SCOPED_TRACE(c.label);
        const QString archive = dir.file("boxlet.zip");
        QFile::remove(archive);
        ASSERT_TRUE(zipList(sources.data(), utf8(archive).c_str(), c.password));
        EXPECT_EQ(bool(firstEntryFlags(archive) & 0x0001), c.password != nullptr) << "encryption flag";

        const QString dest = dir.file("out");
        QStringList arguments = c.unpackArguments;
        if (c.unpacker == "unzip")
            arguments << archive << "-d" << dest;
        else
            arguments << ("-o" + dest) << archive;
        const ToolResult extracted = runTool(c.unpacker, arguments, dir.path());
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
        expectSamplesIn(dest);
        QDir(dest).removeRecursively();
    }
}

} // namespace
} // namespace kx::test::zip
