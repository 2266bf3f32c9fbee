/*
 * Gives the archive tests their file, zip and process primitives. Archives are handled as whole
 * byte strings: craftArchive writes one through libzip, then clearUtf8Flags reads it back, finds
 * its headers with centralRecords, patches single bytes and writes it again. Problems are reported
 * as GoogleTest failures inside the helpers, and a failed ASSERT leaves just the helper it stands
 * in, so the calling test runs on with whatever came back.
 */
#include "ZipTestSupport.h"

#include "Boxlet.h"
#include "text/Gbk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

namespace kx::test::zip {

std::string utf8(const QString& path) { return path.toStdString(); }

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << utf8(path);
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// A file that cannot be opened yields the text <missing> and no test failure, so a comparison with
// the expected content fails visibly and an empty file stays distinct from an absent one.
std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

std::vector<std::string> folderEntries(const QString& folder)
{
    std::vector<std::string> names;
    // Hidden and System bring in dot files and dangling links, which a plain listing would leave
    // out.
    const auto list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : list)
        names.push_back(name.toStdString());
    // Byte order, so the result compares equal to a list the test sorted with std::sort, whatever
    // the locale.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> findByName(const QString& root, const QString& name)
{
    std::vector<std::string> found;
    // The name acts as a wildcard filter: *, ? and [ in it match as a pattern.
    QDirIterator it(root, {name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.push_back(it.next().toStdString());
    return found;
}

std::vector<std::string> listNames(const QString& archive)
{
    std::vector<std::string> names;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the context argument. Names gathered before a failure are still returned.
    const bool read = getZipList(
        utf8(archive).c_str(),
        [](const char* name, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
        &names);
    EXPECT_TRUE(read) << "getZipList failed on " << utf8(archive);
    return names;
}

// Starts at the highest byte and shifts down: bytes 34 12 with size 2 give 0x12, then 0x1234. Size
// is at most 4, and at() throws when the field runs past the end.
uint32_t readLe(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

// The counterpart of readLe: 0x1234 with size 2 is stored as 34 12. Bytes of the value above size
// are dropped, and the string never grows.
void writeLe(std::string& bytes, size_t at, int size, uint32_t value)
{
    for (int i = 0; i < size; ++i)
        bytes.at(at + static_cast<size_t>(i)) = static_cast<char>(value >> (8 * i));
}

std::vector<size_t> centralRecords(const std::string& bytes)
{
    std::vector<size_t> records;
    if (bytes.size() < 22) {
        ADD_FAILURE() << "not an archive";
        return records;
    }
    // The end record is 22 bytes when its comment is empty, so it must start exactly that far from
    // the end.
    const size_t end = bytes.size() - 22; // libzip writes no archive comment
    if (bytes.compare(end, 4, "PK\x05\x06") != 0) {
        ADD_FAILURE() << "no end record where libzip puts it";
        return records;
    }
    const uint32_t count = readLe(bytes, end + 10, 2);
    size_t central = readLe(bytes, end + 16, 4);
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes.compare(central, 4, "PK\x01\x02") != 0) {
            ADD_FAILURE() << "no directory record at " << central;
            return {};
        }
        records.push_back(central);
        // A record is 46 fixed bytes plus name, extra field and comment. With a 5-byte name and
        // neither of the others, the next one starts 51 bytes on.
        central += 46 + readLe(bytes, central + 28, 2) + readLe(bytes, central + 30, 2) + readLe(bytes, central + 32, 2);
    }
    return records;
}

namespace {

// libzip sets the UTF-8 flag on any name that looks like UTF-8, so the flag
// is cleared afterwards in every central and local header.
void clearUtf8Flags(const QString& path)
{
    std::string bytes = readFile(path);
    for (const size_t central : centralRecords(bytes)) {
        const size_t local = readLe(bytes, central + kCentralLocalHeader, 4);
        // The UTF-8 flag is bit 11 of a two-byte field, so it is 0x08 in the second byte: offset 9
        // in a central record, whose flags start at 8, and 7 in a local header, whose flags start
        // at 6.
        bytes.at(central + 9) = static_cast<char>(bytes.at(central + 9) & ~0x08);
        bytes.at(local + 7) = static_cast<char>(bytes.at(local + 7) & ~0x08);
    }
    writeFile(path, bytes);
}

} // namespace

void craftArchive(const QString& path, const std::vector<CraftedEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    for (const CraftedEntry& entry : entries) {
        // The final 0 leaves the buffer with the caller: libzip reads it during zip_close, so
        // entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, entry.rawName.c_str(), source, ZIP_FL_ENC_GUESS);
        ASSERT_GE(index, 0) << entry.rawName << ": " << zip_strerror(archive);
        // The Unix mode belongs in the upper 16 bits of the attributes. An entry with both fields
        // set ends up with the DOS ones, since they are set last.
        if (entry.mode != 0) {
            ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, entry.mode << 16), 0);
        }
        if (entry.dosAttributes != 0) {
            ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_DOS, entry.dosAttributes), 0);
        }
    }
    // Nothing is on disk before this call, so the flags can be cleared only after it.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
    clearUtf8Flags(path);
}

// Returns 0xFFFF unless the file starts with a local header. An absent file arrives as the nine
// characters <missing>, passes the length test and fails on the signature.
uint16_t firstEntryFlags(const QString& archive)
{
    const std::string bytes = readFile(archive);
    if (bytes.size() < 8 || bytes.compare(0, 4, "PK\x03\x04") != 0)
        return 0xFFFF;
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[6]) | static_cast<unsigned char>(bytes[7]) << 8);
}

std::string toGbk(const std::string& utf8Text)
{
    return kx::text::toGbk(QString::fromStdString(utf8Text)).toStdString();
}

ToolResult runTool(const QString& program, const QStringList& arguments, const QString& workDir)
{
    ToolResult result;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed; run scripts/install-deps.sh";
        return result;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    result.started = process.waitForStarted() && process.waitForFinished(60000);
    // A tool that crashed reports -1, which no expectation of exit code 0 can mistake for success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

} // namespace kx::test::zip
