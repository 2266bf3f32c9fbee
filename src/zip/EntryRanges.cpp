#include "EntryRanges.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boxlet {

namespace {

// Record signatures and fixed sizes of the zip format.
constexpr std::string_view kEndSignature("PK\x05\x06", 4);
constexpr std::string_view kLocatorSignature("PK\x06\x07", 4);
constexpr std::string_view kZip64EndSignature("PK\x06\x06", 4);
constexpr std::string_view kCentralSignature("PK\x01\x02", 4);
constexpr std::string_view kLocalSignature("PK\x03\x04", 4);
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kMaxCommentSize = 0xFFFF;
constexpr uint64_t kLocatorSize = 20;
constexpr uint64_t kZip64EndSize = 56;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kZip64ExtraId = 0x0001;
constexpr uint64_t kSaturated = 0xFFFFFFFF;

// Directory records read beyond one pass, for end records planted in an
// archive comment: each candidate is read until it disagrees with libzip.
constexpr uint64_t kSpareRecords = 4096;

class FileReader {
public:
    FileReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const { return size_; }

    // Reads `length` bytes at `offset`; false unless all of them are inside the file.
    bool read(uint64_t offset, uint64_t length, std::string& out) const
    {
        if (offset > size_ || length > size_ - offset)
            return false;
        out.resize(length);
        uint64_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_;
};

bool hasSignature(std::string_view bytes, uint64_t at, std::string_view signature)
{
    return at <= bytes.size() && bytes.substr(at, signature.size()) == signature;
}

// The little-endian number of `width` bytes at `at`. Callers check the
// record's size first; past the end it reads as 0 all the same.
uint64_t le(std::string_view bytes, uint64_t at, uint64_t width)
{
    if (at > bytes.size() || width > bytes.size() - at)
        return 0;
    uint64_t value = 0;
    for (uint64_t i = width; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Directory {
    uint64_t entries;
    uint64_t offset;
    uint64_t size;
};

// The directory described by the end record at `endOffset` (`end` holds its
// fixed part), with the numbers of the Zip64 end record when a Zip64 locator
// precedes it. Nothing when the records are damaged or describe a directory
// that does not lie before them.
std::optional<Directory> readEnd(const FileReader& file, std::string_view end, uint64_t endOffset)
{
    // Archives split over several disks are not read (libzip refuses them too).
    if (le(end, 4, 2) != 0 || le(end, 6, 2) != 0)
        return std::nullopt;
    Directory directory{le(end, 10, 2), le(end, 16, 4), le(end, 12, 4)};
    uint64_t directoryLimit = endOffset;
    std::string locator;
    if (endOffset >= kLocatorSize && file.read(endOffset - kLocatorSize, kLocatorSize, locator) &&
        hasSignature(locator, 0, kLocatorSignature)) {
        const uint64_t zip64End = le(locator, 8, 8);
        std::string record;
        if (!file.read(zip64End, kZip64EndSize, record) || !hasSignature(record, 0, kZip64EndSignature))
            return std::nullopt;
        directory = {le(record, 32, 8), le(record, 48, 8), le(record, 40, 8)};
        directoryLimit = zip64End;
    }
    if (directory.offset > directoryLimit || directory.size > directoryLimit - directory.offset)
        return std::nullopt;
    return directory;
}

// Replaces the saturated 32-bit numbers of a directory record by those of its
// Zip64 extra field, which holds them in this order. False when one is missing.
bool applyZip64(std::string_view extra, uint64_t& size, uint64_t& compressedSize, uint64_t& offset)
{
    uint64_t* const numbers[] = {&size, &compressedSize, &offset};
    if (std::none_of(std::begin(numbers), std::end(numbers), [](uint64_t* n) { return *n == kSaturated; }))
        return true;
    for (uint64_t at = 0; extra.size() - at >= 4;) {
        const uint64_t id = le(extra, at, 2);
        const uint64_t length = le(extra, at + 2, 2);
        const uint64_t data = at + 4;
        if (length > extra.size() - data)
            return false;
        if (id == kZip64ExtraId) {
            uint64_t next = data;
            for (uint64_t* number : numbers) {
                if (*number != kSaturated)
                    continue;
                if (data + length - next < 8)
                    return false;
                *number = le(extra, next, 8);
                next += 8;
            }
            return true;
        }
        at = data + length;
    }
    return false;
}

// Where each entry's local header starts, and how many compressed bytes follow it.
struct Stored {
    uint64_t offset;
    uint64_t compressedSize;
};

// Reads the directory's records; nothing when one is damaged or disagrees
// with libzip's entry of the same index. Each record read uses one of
// `recordsLeft`.
std::optional<std::vector<Stored>> readDirectory(const FileReader& file, const Directory& directory, zip_t* archive,
                                                 uint64_t& recordsLeft)
{
    std::vector<Stored> stored;
    std::string header;
    std::string extra;
    const uint64_t directoryEnd = directory.offset + directory.size;
    uint64_t at = directory.offset;
    for (uint64_t index = 0; index < directory.entries; ++index) {
        if (recordsLeft == 0)
            return std::nullopt;
        --recordsLeft;
        if (at > directoryEnd || kCentralSize > directoryEnd - at || !file.read(at, kCentralSize, header) ||
            !hasSignature(header, 0, kCentralSignature))
            return std::nullopt;
        const uint64_t nameSize = le(header, 28, 2);
        const uint64_t extraSize = le(header, 30, 2);
        const uint64_t recordSize = kCentralSize + nameSize + extraSize + le(header, 32, 2);
        if (recordSize > directoryEnd - at || !file.read(at + kCentralSize + nameSize, extraSize, extra))
            return std::nullopt;
        const uint64_t crc = le(header, 16, 4);
        uint64_t compressedSize = le(header, 20, 4);
        uint64_t size = le(header, 24, 4);
        uint64_t offset = le(header, 42, 4);
        if (!applyZip64(extra, size, compressedSize, offset))
            return std::nullopt;

        zip_stat_t st;
        zip_stat_init(&st);
        constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
        if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & kNeeded) != kNeeded || st.size != size ||
            st.comp_size != compressedSize || st.crc != crc)
            return std::nullopt;
        stored.push_back({offset, compressedSize});
        at += recordSize;
    }
    return stored;
}

EntryRanges compareRanges(const FileReader& file, const std::vector<Stored>& stored)
{
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(stored.size());
    std::string header;
    for (const Stored& entry : stored) {
        if (!file.read(entry.offset, kLocalSize, header) || !hasSignature(header, 0, kLocalSignature))
            return EntryRanges::Unreadable;
        const uint64_t dataStart = entry.offset + kLocalSize + le(header, 26, 2) + le(header, 28, 2);
        if (dataStart > file.size() || entry.compressedSize > file.size() - dataStart)
            return EntryRanges::Unreadable;
        ranges.emplace_back(entry.offset, dataStart + entry.compressedSize);
    }
    // Every range holds at least its local header, so after sorting by start
    // a range overlaps an earlier one exactly when it starts before the
    // furthest end seen so far.
    std::sort(ranges.begin(), ranges.end());
    uint64_t furthestEnd = 0;
    for (const auto& [start, end] : ranges) {
        if (start < furthestEnd)
            return EntryRanges::Overlapping;
        furthestEnd = std::max(furthestEnd, end);
    }
    return EntryRanges::Disjoint;
}

} // namespace

EntryRanges checkEntryRanges(int fd, zip_uint64_t fileSize, zip_t* archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return EntryRanges::Unreadable;
    const FileReader file(fd, fileSize);
    const uint64_t tailOffset = fileSize - std::min<uint64_t>(fileSize, kEndSize + kMaxCommentSize);
    std::string tail;
    if (!file.read(tailOffset, fileSize - tailOffset, tail))
        return EntryRanges::Unreadable;
    // Like libzip, take the first end record in the archive's last 64 KiB
    // whose directory can be read, and make sure it lists libzip's entries.
    uint64_t recordsLeft = static_cast<uint64_t>(count) + kSpareRecords;
    for (size_t at = tail.find(kEndSignature); at != std::string::npos; at = tail.find(kEndSignature, at + 1)) {
        if (tail.size() - at < kEndSize)
            break;
        const auto directory = readEnd(file, std::string_view(tail).substr(at, kEndSize), tailOffset + at);
        if (!directory || directory->entries != static_cast<uint64_t>(count))
            continue;
        if (const auto stored = readDirectory(file, *directory, archive, recordsLeft))
            return compareRanges(file, *stored);
        if (recordsLeft == 0)
            break;
    }
    return EntryRanges::Unreadable;
}

} // namespace boxlet
