#include "Extract.h"

#include "EntryNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace boxlet {

namespace {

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

// Copies the open entry into fd; false on a read error, a checksum or size
// mismatch (a wrong traditional password is mostly caught here) or a write error.
bool copyEntry(zip_file_t* entry, zip_uint64_t expectedSize, bool sizeKnown, int fd, std::vector<char>& buffer)
{
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!writeAll(fd, buffer.data(), static_cast<size_t>(n)))
            return false;
        total += static_cast<zip_uint64_t>(n);
    }
    return !sizeKnown || total == expectedSize;
}

} // namespace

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

EntryOutcome extractEntry(zip_t* archive, zip_uint64_t index, const std::string& folder, const char* password,
                          std::vector<char>& buffer)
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
    bool ok = copyEntry(entry, st.size, (st.valid & ZIP_STAT_SIZE) != 0, fd, buffer);
    ok = zip_fclose(entry) == 0 && ok;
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
    return EntryOutcome::Failed;
}

} // namespace boxlet
