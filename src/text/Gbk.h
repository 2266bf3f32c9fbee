#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx::text {

// GBK (code page 936) is the byte form shared with data written by the
// Windows edition: the password cipher, the platform XML files and zip entry
// names without the UTF-8 flag.
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

// True when `bytes` is well-formed UTF-8.
bool isValidUtf8(const QByteArray& bytes);

// UTF-8 when the bytes are valid UTF-8, GBK otherwise (settings files).
QString decodeUtf8OrGbk(const QByteArray& bytes);

} // namespace kx::text
