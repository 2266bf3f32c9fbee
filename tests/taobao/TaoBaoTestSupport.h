/*
 * Reads and writes whole files as raw bytes for tests, reporting failure as an empty array or
 * false, without exceptions.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kx::test {

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace kx::test
