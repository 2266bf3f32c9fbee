#pragma once

// Where each entry's stored bytes lie in the archive file. libzip does not
// hand out the offsets of local headers, so Boxlet reads them from the
// central directory itself, to refuse archives whose entries share stored
// bytes: several directory records pointing at one compressed stream turn a
// small archive into any number of copies of its largest output.

#include <zip.h>

namespace boxlet {

enum class EntryRanges { Disjoint, Overlapping, Unreadable };

// Checks that the stored ranges of `archive`'s entries, each from its local
// header to the end of its compressed data, are pairwise disjoint. `archive`
// is libzip's reading of the file open as `fd`, which is `fileSize` bytes
// long. The directory read here is accepted only when it agrees with libzip's
// entry by entry (count, sizes, CRC), so both describe the same entries.
// Unreadable: no such directory was found, or a local header lies outside
// the file. Reads only inside the file and never trusts a length it read.
EntryRanges checkEntryRanges(int fd, zip_uint64_t fileSize, zip_t* archive);

} // namespace boxlet
