/*
 * Reads and writes single key=value entries in a sectioned text file, treating the file as a list
 * of lines. Reading and writing both load that list through readLines and recognise headers and
 * entries with the same two helpers. A write changes or adds one line, then puts the whole list
 * back through QSaveFile, so a failure before the commit leaves the old file in place.
 */
#include "data/IniFile.h"

#include "text/Gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace kx {
namespace {

// `exists` tells whether the file could be opened, so false covers both a missing and an
// unreadable file; IniWriteString separates the two itself.
QStringList readLines(const QString& path, bool* exists)
{
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    if (!*exists)
        return {};
    QByteArray bytes = file.readAll();
    // A byte-order mark left before "[" would keep the first section header from being recognised.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = text::decodeUtf8OrGbk(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The final newline yields an empty last element; dropping it makes "a=1\n" one line and an
    // empty file none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[name]" -> name; empty when the line is not a section header.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

// Splits at the first "=", so "k=a=b" has key "k" and value "a=b". `value` may be null when just
// the match matters.
bool isKeyLine(const QString& line, const QString& key, QString* value)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString IniReadString(const QString& path, const QString& section, const QString& key)
{
    bool exists = false;
    const QStringList lines = readLines(path, &exists);
    bool inSection = false;
    for (const QString& line : lines) {
        const QString name = sectionName(line);
        if (!name.isEmpty()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && isKeyLine(line, key, &value))
            return value;
    }
    return {};
}

bool IniWriteString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    bool exists = false;
    QStringList lines = readLines(path, &exists);
    if (!exists && QFile::exists(path))
        return false; // there, but unreadable: do not overwrite it

    const QString entry = key + QLatin1Char('=') + value;
    // Without a following header the section runs to the end of the file.
    qsizetype sectionStart = -1, sectionEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i]);
        if (name.isEmpty())
            continue;
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0)
            sectionStart = i;
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        bool replaced = false;
        for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
            if (isKeyLine(lines[i], key, nullptr)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // After the section's last non-blank line.
            qsizetype at = sectionEnd;
            // Stepping back over blank lines keeps the gap before the next header: for "[A]",
            // "x=1", "", "[B]", `at` goes from 3 to 2.
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // join() puts newlines between lines, so the last one is added here; readLines drops it again.
    const QByteArray out = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file.write(out) != out.size())
        return false;
    // The file holds the database password: only its owner may read it,
    // set on the new file before it replaces the old one.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.commit();
}

} // namespace kx
