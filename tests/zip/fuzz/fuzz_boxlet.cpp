// libFuzzer driver: any bytes as an archive, read and extracted into a
// scratch folder. Besides crashes and sanitizer findings it stops on a
// broken promise of unZip: only regular files, directly in the destination,
// and no temporary file left behind.

#include "Boxlet.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char scratchFolder[] = "/tmp/boxlet-fuzz-XXXXXX";

// The scratch folder holds only the input and the (emptied) destination.
void removeScratch()
{
    const std::string folder = scratchFolder;
    ::unlink((folder + "/input.zip").c_str());
    ::rmdir((folder + "/out").c_str());
    ::rmdir(folder.c_str());
}

std::string makeScratch()
{
    if (::mkdtemp(scratchFolder) == nullptr)
        std::abort();
    std::atexit(removeScratch);
    return scratchFolder;
}

// Checks and empties the destination folder.
void checkAndClear(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            std::strncmp(entry->d_name, ".boxlet-", 8) == 0) {
            std::fprintf(stderr, "unexpected entry in the destination: %s\n", entry->d_name);
            std::abort();
        }
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

void ignoreName(const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch = makeScratch();
    static const std::string archive = scratch + "/input.zip";
    static const std::string out = scratch + "/out";

    FILE* file = std::fopen(archive.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    getZipList(archive.c_str(), ignoreName, nullptr);
    getFirstZipFileName(archive.c_str());
    // Odd sizes try a password, so encrypted entries are decrypted too.
    unZip(archive.c_str(), out.c_str(), size % 2 ? "fuzz" : nullptr);
    checkAndClear(out);
    return 0;
}
