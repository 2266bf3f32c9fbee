#pragma once

// How Boxlet reads entry names and which of them may be written to disk.

#include <zip.h>

#include <optional>
#include <string>
#include <string_view>

namespace boxlet {

// GBK (CP936) bytes as UTF-8, or nothing when the bytes are not valid GBK.
std::optional<std::string> gbkToUtf8(std::string_view gbk);

// The UTF-8 name of entry `index`. Names flagged as UTF-8 and plain ASCII names
// are taken as they are. An unflagged name is read as GBK (the code page of
// the Windows archivers our data comes from), unless it is well-formed UTF-8,
// which is what Info-ZIP on Linux writes without setting the flag.
std::optional<std::string> entryName(zip_t* archive, zip_uint64_t index);

// The name under which an entry is written inside the destination folder:
// its last path segment ('/' and the Windows '\' both separate). Empty when
// the entry must be passed over: absolute names, drive names, any ".."
// segment, and names that end in a separator (folders).
std::string safeBaseName(std::string_view name);

// The file name part of a local path (after the last '/').
std::string_view fileNameOf(std::string_view path);

} // namespace boxlet
