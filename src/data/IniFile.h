#pragma once

#include <QString>

namespace kx {

// Settings-file access. Section and key names compare without regard to
// case; the file is opened for each call and never held open. A file that is
// not valid UTF-8 is read as GBK (files written by the Windows edition).
// Reading a missing file, section or key gives empty text.
QString IniReadString(const QString& path, const QString& section, const QString& key);
// Writes (or adds) the value, keeping the rest of the file; the file is
// written as UTF-8 with mode 0600 (it holds the database password). Returns
// false on any error.
bool IniWriteString(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace kx
