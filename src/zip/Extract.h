#pragma once

// Extracting an archive into a folder without ever leaving the folder,
// writing through a link, or writing more than the archive can plausibly hold.

#include <zip.h>

namespace boxlet {

// How much one extraction may write in all. Real attachments are pictures
// and office files, which are compressed already (about 1:1 in a zip), and
// text, which deflate shrinks 3 to 20 times and even very repetitive logs
// seldom more than 100 times. Deflated zeros shrink about 1000 times, which
// is what a zip bomb is made of. The allowance lets a small archive of very
// repetitive text open all the same; the absolute cap holds for any archive.
struct ExtractLimits {
    zip_uint64_t maxOutput;     // bytes, whatever the archive's size
    zip_uint64_t ratio;         // bytes per byte of the archive file ...
    zip_uint64_t allowance;     // ... plus these bytes

    // The bytes an archive file of `archiveSize` bytes may extract to.
    zip_uint64_t outputLimit(zip_uint64_t archiveSize) const;
};

// What unZip allows: at most 4 GiB, and at most 200 times the archive plus 64 MiB.
inline constexpr ExtractLimits kDefaultLimits{zip_uint64_t{4} << 30, 200, zip_uint64_t{64} << 20};

enum class ArchiveOutcome {
    Extracted,          // at least one entry, and no error
    NothingExtracted,   // every entry was passed over
    Failed,             // unreadable or damaged archive, wrong password, write error
    OverlappingEntries, // refused before writing: entries share stored data
    OverLimit,          // the output, declared or written, passed the limits
};

// Extracts every entry of the archive as its safe base name into
// `destinationFolder` (created when missing), each through a temporary file
// in that folder that is renamed over the target only after the whole entry
// was read and its checksum verified. An archive with overlapping entries,
// or whose declared sizes pass the limits, is refused before anything is
// written; the limits are enforced again while writing, since declared sizes
// may lie. A failing entry leaves no file behind; entries extracted before it
// stay.
ArchiveOutcome extractArchive(const char* archivePath, const char* destinationFolder, const char* password,
                              const ExtractLimits& limits);

} // namespace boxlet
