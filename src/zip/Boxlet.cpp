// The five exported functions. Each one catches everything: a C caller
// cannot handle a C++ exception, and a damaged archive must never take the
// program down.

#include "Boxlet.h"

#include "EntryNames.h"
#include "Extract.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <unordered_map>
#include <vector>

namespace boxlet {

namespace {

constexpr zip_uint32_t kEntryMode = S_IFREG | 0644;

bool hasPassword(const char* password) { return password != nullptr && *password != '\0'; }

// A regular file that can be opened now; libzip opens sources only at
// zip_close, where one unreadable file would sink the whole archive.
bool isReadableFile(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Opens an archive for reading. An empty file is not an archive, although
// libzip would read it as one without entries.
zip_t* openForReading(const char* archivePath)
{
    struct stat st {};
    if (archivePath == nullptr || ::stat(archivePath, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return nullptr;
    int error = 0;
    return zip_open(archivePath, ZIP_RDONLY, &error);
}

// Adds files to an archive opened for writing. Entries are matched by their
// decoded name, so a GBK-named entry from an old archive is replaced by the
// same file added now (and renamed to UTF-8).
class ArchiveWriter {
public:
    ArchiveWriter(zip_t* archive, const char* password) : archive_(archive), password_(password)
    {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (auto name = entryName(archive_, static_cast<zip_uint64_t>(i)))
                indexByName_.emplace(std::move(*name), static_cast<zip_uint64_t>(i));
    }

    // False only when libzip refused the entry; a missing source is passed over.
    bool add(const char* sourcePath)
    {
        const std::string name(fileNameOf(sourcePath));
        if (name.empty() || !isReadableFile(sourcePath))
            return true;
        zip_source_t* source = zip_source_file(archive_, sourcePath, 0, -1);
        if (source == nullptr)
            return false;
        zip_int64_t index = -1;
        if (auto found = indexByName_.find(name); found != indexByName_.end()) {
            index = static_cast<zip_int64_t>(found->second);
            if (zip_file_replace(archive_, found->second, source, 0) != 0) {
                zip_source_free(source);
                return false;
            }
            if (zip_file_rename(archive_, found->second, name.c_str(), ZIP_FL_ENC_UTF_8) != 0)
                return false;
        } else {
            index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
                return false;
            }
            indexByName_.emplace(name, static_cast<zip_uint64_t>(index));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, at, ZIP_CM_DEFLATE, 9) != 0)
            return false;
        if (zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_UNIX, kEntryMode << 16) != 0)
            return false;
        if (hasPassword(password_) && zip_file_set_encryption(archive_, at, ZIP_EM_TRAD_PKWARE, password_) != 0)
            return false;
        ++written_;
        return true;
    }

    // Writes the archive; true when it was written with at least one new file.
    // Otherwise the archive on disk stays as it was (the destructor discards
    // the changes).
    bool finish()
    {
        if (written_ == 0 || zip_close(archive_) != 0)
            return false;
        archive_ = nullptr;
        return true;
    }

    ~ArchiveWriter()
    {
        if (archive_ != nullptr)
            zip_discard(archive_);
    }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

private:
    zip_t* archive_;
    const char* password_;
    std::unordered_map<std::string, zip_uint64_t> indexByName_;
    int written_ = 0;
};

bool writeArchive(const char* const* sourcePaths, const char* archivePath, const char* password, int openFlags)
{
    int error = 0;
    zip_t* archive = zip_open(archivePath, openFlags, &error);
    if (archive == nullptr)
        return false;
    ArchiveWriter writer(archive, password);
    for (const char* const* path = sourcePaths; *path != nullptr; ++path)
        if (!writer.add(*path))
            return false;
    return writer.finish();
}

bool zipOne(const char* sourcePath, const char* archivePath, const char* password)
{
    if (sourcePath == nullptr || archivePath == nullptr || *archivePath == '\0')
        return false;
    if (::unlink(archivePath) != 0 && errno != ENOENT)
        return false;
    if (!isReadableFile(sourcePath))
        return false;
    const char* const sources[] = {sourcePath, nullptr};
    return writeArchive(sources, archivePath, password, ZIP_CREATE | ZIP_TRUNCATE);
}

bool zipMany(const char* const* sourcePaths, const char* archivePath, const char* password)
{
    if (sourcePaths == nullptr || archivePath == nullptr || *archivePath == '\0')
        return false;
    return writeArchive(sourcePaths, archivePath, password, ZIP_CREATE);
}

bool listNames(const char* archivePath, void (*callback)(const char*, void*), void* context)
{
    if (callback == nullptr)
        return false;
    zip_t* archive = openForReading(archivePath);
    if (archive == nullptr)
        return false;
    // All names are decoded before the first call so that a damaged entry
    // fails the call before the caller has seen half a list.
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    bool ok = count >= 0;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        auto name = entryName(archive, static_cast<zip_uint64_t>(i));
        ok = name.has_value();
        if (ok)
            names.push_back(std::move(*name));
    }
    zip_discard(archive);
    if (!ok)
        return false;
    for (const std::string& name : names)
        callback(name.c_str(), context);
    return true;
}

std::string firstName(const char* archivePath)
{
    zip_t* archive = openForReading(archivePath);
    if (archive == nullptr)
        return {};
    std::string name;
    if (zip_get_num_entries(archive, 0) > 0)
        name = entryName(archive, 0).value_or(std::string());
    zip_discard(archive);
    return name;
}

// The one place where an exception turns into a failure result.
template <typename Call, typename Result>
Result guarded(Call call, Result onFailure)
{
    try {
        return call();
    } catch (...) {
        return onFailure;
    }
}

} // namespace

} // namespace boxlet

extern "C" {

bool zipFile(const char* sourcePath, const char* archivePath, const char* password)
{
    return boxlet::guarded([&] { return boxlet::zipOne(sourcePath, archivePath, password); }, false);
}

bool zipList(const char* const* sourcePaths, const char* archivePath, const char* password)
{
    return boxlet::guarded([&] { return boxlet::zipMany(sourcePaths, archivePath, password); }, false);
}

bool unZip(const char* archivePath, const char* destinationFolder, const char* password)
{
    return boxlet::guarded(
        [&] {
            return boxlet::extractArchive(archivePath, destinationFolder, password, boxlet::kDefaultLimits) ==
                   boxlet::ArchiveOutcome::Extracted;
        },
        false);
}

bool getZipList(const char* archivePath, void (*callback)(const char* name, void* context), void* context)
{
    return boxlet::guarded([&] { return boxlet::listNames(archivePath, callback, context); }, false);
}

const char* getFirstZipFileName(const char* archivePath)
{
    thread_local std::string name;
    name = boxlet::guarded([&] { return boxlet::firstName(archivePath); }, std::string());
    return name.c_str();
}

} // extern "C"
