#pragma once

// Writing one archive entry into the destination folder without ever leaving
// the folder or writing through a link.

#include <zip.h>

#include <string>
#include <vector>

namespace boxlet {

enum class EntryOutcome { Extracted, PassedOver, Failed };

// Creates `folder` and its missing parents; true when it is a folder afterwards.
bool makeFolders(const std::string& folder);

// Extracts entry `index` as its safe base name into `folder`, through a
// temporary file in that folder that is renamed over the target only after
// the whole entry was read and its checksum verified. `buffer` is scratch
// space reused across entries.
EntryOutcome extractEntry(zip_t* archive, zip_uint64_t index, const std::string& folder, const char* password,
                          std::vector<char>& buffer);

} // namespace boxlet
