#include "Extract.h"

#include "EntryNames.h"
#include "EntryRanges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace boxlet {

namespace {

enum class EntryOutcome { Extracted, PassedOver, Failed, OverLimit };

constexpr size_t kCopyBufferSize = 1 << 20;

constexpr zip_uint32_t kDosDirectory = 0x10;
// 7-Zip and others record a Unix mode in the upper half on DOS-made entries
// and mark that with this bit.
constexpr zip_uint32_t kUnixModeMarker = 0x8000;

// True when the entry's attributes describe a plain file (or nothing at all).
bool isPlainFile(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    if (attributes & kDosDirectory)
        return false;
    const mode_t mode = attributes >> 16;
    if ((opsys == ZIP_OPSYS_UNIX || (attributes & kUnixModeMarker)) && (mode & S_IFMT) != 0)
        return S_ISREG(mode);
    return true;
}

// True when libzip has a decoder for the entry's compression and encryption.
// Asking zip_fopen for one it lacks fails too, but libzip 1.7 leaks the
// partly built decoder chain on that path, and damaged archives hit it often.
bool canDecode(const zip_stat_t& st)
{
    if (!(st.valid & ZIP_STAT_COMP_METHOD) || !(st.valid & ZIP_STAT_ENCRYPTION_METHOD))
        return false;
    if (!zip_compression_method_supported(st.comp_method, 0))
        return false;
    return st.encryption_method == ZIP_EM_NONE || zip_encryption_method_supported(st.encryption_method, 0);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the open entry into fd, using up `budget`; Failed on a read error, a
// checksum or size mismatch (a wrong traditional password is mostly caught
// here) or a write error, OverLimit before a write would pass the budget.
EntryOutcome copyEntry(zip_file_t* entry, zip_uint64_t expectedSize, bool sizeKnown, int fd, std::vector<char>& buffer,
                       zip_uint64_t& budget)
{
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0)
            return EntryOutcome::Failed;
        if (n == 0)
            break;
        if (static_cast<zip_uint64_t>(n) > budget)
            return EntryOutcome::OverLimit;
        budget -= static_cast<zip_uint64_t>(n);
        if (!writeAll(fd, buffer.data(), static_cast<size_t>(n)))
            return EntryOutcome::Failed;
        total += static_cast<zip_uint64_t>(n);
    }
    return !sizeKnown || total == expectedSize ? EntryOutcome::Extracted : EntryOutcome::Failed;
}

// Creates `folder` and its missing parents; true when it is a folder afterwards.
bool makeFolders(const std::string& folder)
{
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string prefix = folder.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Extracts entry `index` as its safe base name into `folder`, through a
// temporary file that replaces the target only once the entry is complete.
// `buffer` is scratch space reused across entries; `budget` is what the
// extraction may still write.
EntryOutcome extractEntry(zip_t* archive, zip_uint64_t index, const std::string& folder, const char* password,
                          std::vector<char>& buffer, zip_uint64_t& budget)
{
    const auto name = entryName(archive, index);
    if (!name)
        return EntryOutcome::Failed;
    const std::string base = safeBaseName(*name);
    if (base.empty() || !isPlainFile(archive, index))
        return EntryOutcome::PassedOver;

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0)
        return EntryOutcome::Failed;

    if (!canDecode(st))
        return EntryOutcome::Failed;
    zip_file_t* entry = zip_fopen_index_encrypted(archive, index, 0, password);
    if (entry == nullptr)
        return EntryOutcome::Failed;

    std::string temp = folder + "/.boxlet-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        zip_fclose(entry);
        return EntryOutcome::Failed;
    }
    const EntryOutcome copied = copyEntry(entry, st.size, (st.valid & ZIP_STAT_SIZE) != 0, fd, buffer, budget);
    bool ok = zip_fclose(entry) == 0 && copied == EntryOutcome::Extracted;
    ok = ok && ::fchmod(fd, 0644) == 0;
    if (ok && (st.valid & ZIP_STAT_MTIME)) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
        ::futimens(fd, times); // the time is a courtesy; failing to set it is no error
    }
    ok = ::close(fd) == 0 && ok;
    // rename() replaces whatever sits at the target, a link included, instead
    // of writing through it.
    const std::string target = folder + "/" + base;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0)
        return EntryOutcome::Extracted;
    ::unlink(temp.c_str());
    return copied == EntryOutcome::OverLimit ? EntryOutcome::OverLimit : EntryOutcome::Failed;
}

// A file descriptor closed on the way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct DiscardArchive {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, DiscardArchive>;

// True when the sizes the directory declares for all entries together stay
// within `limit`.
bool declaredSizesFit(zip_t* archive, zip_uint64_t limit)
{
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            continue;
        if (st.size > limit - total)
            return false;
        total += st.size;
    }
    return true;
}

} // namespace

zip_uint64_t ExtractLimits::outputLimit(zip_uint64_t archiveSize) const
{
    // Saturating: a product that wrapped around would let a bomb through.
    constexpr zip_uint64_t kMax = std::numeric_limits<zip_uint64_t>::max();
    const zip_uint64_t byRatio = ratio != 0 && archiveSize > kMax / ratio ? kMax : archiveSize * ratio;
    return std::min(maxOutput, byRatio > kMax - allowance ? kMax : byRatio + allowance);
}

ArchiveOutcome extractArchive(const char* archivePath, const char* destinationFolder, const char* password,
                              const ExtractLimits& limits)
{
    if (archivePath == nullptr || destinationFolder == nullptr || *destinationFolder == '\0')
        return ArchiveOutcome::Failed;
    // libzip reads a duplicate of this descriptor, so the ranges checked here
    // are those of the file it extracts, whatever happens to the path. An
    // empty file is not an archive, although libzip would read it as one
    // without entries.
    const Descriptor file{::open(archivePath, O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return ArchiveOutcome::Failed;
    const int forLibzip = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    if (forLibzip < 0)
        return ArchiveOutcome::Failed;
    int error = 0;
    const ArchivePtr archive(zip_fdopen(forLibzip, 0, &error));
    if (!archive) {
        ::close(forLibzip); // zip_fdopen takes the descriptor over only when it succeeds
        return ArchiveOutcome::Failed;
    }
    const auto archiveSize = static_cast<zip_uint64_t>(st.st_size);
    switch (checkEntryRanges(file.fd, archiveSize, archive.get())) {
    case EntryRanges::Disjoint: break;
    case EntryRanges::Overlapping: return ArchiveOutcome::OverlappingEntries;
    case EntryRanges::Unreadable: return ArchiveOutcome::Failed;
    }
    zip_uint64_t budget = limits.outputLimit(archiveSize);
    if (!declaredSizesFit(archive.get(), budget))
        return ArchiveOutcome::OverLimit;

    // The folder is made only now, so a refused or unreadable archive leaves no trace.
    std::string folder(destinationFolder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!makeFolders(folder))
        return ArchiveOutcome::Failed;
    const char* pw = password != nullptr && *password != '\0' ? password : nullptr;
    std::vector<char> buffer(kCopyBufferSize);
    int extracted = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        switch (extractEntry(archive.get(), static_cast<zip_uint64_t>(i), folder, pw, buffer, budget)) {
        case EntryOutcome::Extracted: ++extracted; break;
        case EntryOutcome::PassedOver: break;
        case EntryOutcome::Failed: return ArchiveOutcome::Failed;
        case EntryOutcome::OverLimit: return ArchiveOutcome::OverLimit;
        }
    }
    return extracted > 0 ? ArchiveOutcome::Extracted : ArchiveOutcome::NothingExtracted;
}

} // namespace boxlet
