/*
 * Boxlet — the program's zip library (dll/libBoxlet.so).
 *
 * Five plain C functions so that the program, the upgrade tool and any other
 * caller bind to it without sharing a C++ ABI. Every path is a zero-terminated
 * UTF-8 text. A password may be NULL or "" for "no password"; a non-empty
 * password means the traditional PKWARE zip encryption, the one every common
 * archiver can open.
 *
 * Entry names are written as UTF-8 with the UTF-8 flag. An entry without that
 * flag whose name is not plain ASCII is read as GBK (CP936), which is what
 * archivers on Chinese Windows write; the exception is a name that is
 * well-formed UTF-8, as Info-ZIP on Linux writes without the flag. Names are
 * always handed out as UTF-8.
 *
 * No function throws or aborts on damaged input; failures are reported by the
 * return value only.
 */
#ifndef BOXLET_H
#define BOXLET_H

#include <stdbool.h>

#if defined(__GNUC__) || defined(__clang__)
#define BOXLET_API __attribute__((visibility("default")))
#else
#define BOXLET_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Creates a new archive at archivePath holding the one file sourcePath.
 * A file already at archivePath is deleted first, even when the call then
 * fails (a missing source leaves no archive). The entry is named after the
 * file's own name without folders, deflated at level 9, and encrypted when a
 * password is given. Returns true when the file was written into the archive;
 * false when the source is missing or unreadable or the archive's folder
 * does not exist.
 */
BOXLET_API bool zipFile(const char* sourcePath, const char* archivePath, const char* password);

/*
 * Adds every file of the NULL-terminated array sourcePaths to the archive at
 * archivePath, creating it when missing. An existing archive keeps its other
 * entries; an entry with the same name as an added file is replaced. Sources
 * that are missing or not regular files are passed over. Level 9 and the
 * password as for zipFile. Returns true when at least one file was written;
 * when none was, an existing archive is left untouched.
 */
BOXLET_API bool zipList(const char* const* sourcePaths, const char* archivePath, const char* password);

/*
 * Extracts the archive into destinationFolder, creating the folder with its
 * parents when missing. Every entry is written as its base name directly
 * inside the folder, replacing any file of that name (a link of that name is
 * replaced, never written through). Entries that are folders, links, devices
 * or FIFOs, or whose names are absolute or contain "..", are passed over.
 * Extracted files get mode 0644 and the entry's time.
 * Returns true when at least one entry was extracted and no error occurred.
 * On a damaged archive or a wrong or missing password it returns false, and
 * the entry being written when the error happened leaves no file behind.
 *
 * Zip bombs are refused. An archive in which two entries share stored bytes
 * (their ranges from local header to end of compressed data overlap) returns
 * false and writes nothing. All entries together may extract to at most
 * 4 GiB, and to at most 200 times the archive file's size plus 64 MiB, which
 * real attachments (pictures, office files, text) stay far below. An archive
 * whose declared sizes pass that limit returns false and writes nothing; one
 * that passes it while being written (declared sizes can lie) returns false
 * at that point, and the entry being written leaves no file behind.
 */
BOXLET_API bool unZip(const char* archivePath, const char* destinationFolder, const char* password);

/*
 * Reads the archive's directory and calls callback(name, context) once per
 * entry, in archive order, with the entry's full name as stored (UTF-8). The
 * name is valid only during the call. Returns true when the directory was
 * read, false on any error (missing file, not an archive, NULL callback).
 */
BOXLET_API bool getZipList(const char* archivePath, void (*callback)(const char* name, void* context),
                           void* context);

/*
 * The name of the archive's first entry (UTF-8), or "" when the archive has no
 * entry or cannot be read. The text stays valid until the calling thread's next
 * call of this function.
 */
BOXLET_API const char* getFirstZipFileName(const char* archivePath);

#ifdef __cplusplus
}
#endif

#endif /* BOXLET_H */
