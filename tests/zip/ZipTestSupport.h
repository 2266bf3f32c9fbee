#pragma once

// Helpers shared by the Boxlet tests: files as byte strings, listings,
// archives crafted byte by byte through libzip, and the real archivers.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace kx::test::zip {

std::string utf8(const QString& path);
void writeFile(const QString& path, const std::string& bytes);
std::string readFile(const QString& path);

// Names of everything in a folder (hidden files included), sorted.
std::vector<std::string> folderEntries(const QString& folder);
// Every path under a folder, recursively, whose file name is `name`.
std::vector<std::string> findByName(const QString& root, const QString& name);

// Entry names as getZipList reports them, in archive order.
std::vector<std::string> listNames(const QString& archive);

// One entry of a crafted archive. rawName goes in unchanged and without the
// UTF-8 flag (the flag is cleared in the written bytes); `mode` (when not 0) is recorded as Unix external attributes,
// `dosAttributes` (when not 0) as DOS ones.
struct CraftedEntry {
    std::string rawName;
    std::string data;
    uint32_t mode = 0;
    uint32_t dosAttributes = 0;
};
void craftArchive(const QString& path, const std::vector<CraftedEntry>& entries);

// Little-endian fields of archive bytes.
uint32_t readLe(const std::string& bytes, size_t at, int size);
void writeLe(std::string& bytes, size_t at, int size, uint32_t value);

// Where the central directory records of an archive libzip wrote start, in
// archive order, and the fields of a record the tests patch.
std::vector<size_t> centralRecords(const std::string& archiveBytes);
constexpr size_t kCentralCompressedSize = 20;
constexpr size_t kCentralUncompressedSize = 24;
constexpr size_t kCentralLocalHeader = 42; // where the entry's local header starts
constexpr size_t kLocalUncompressedSize = 22;

// Reads the general purpose flags of the archive's first local header.
uint16_t firstEntryFlags(const QString& archive);

std::string toGbk(const std::string& utf8Text);

// Runs an archiver in `workDir` under a UTF-8 locale. A tool that is not
// installed fails the test: the set-up script installs all of them.
struct ToolResult {
    bool started = false;
    int exitCode = -1;
    QString output;
};
ToolResult runTool(const QString& program, const QStringList& arguments, const QString& workDir);

} // namespace kx::test::zip
