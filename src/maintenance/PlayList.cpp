/*
 * Keeps the list of track paths in memory and moves it to and from a text file as a whole. Edits
 * change only the memory; they reach the disk when save is called.
 */
#include "maintenance/PlayList.h"

#include "text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace kx::maintenance {

bool PlayList::load()
{
    entries_.clear();
    QFile file(filePath_);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + filePath_ + ": " + file.errorString()).toStdString());
    const QString text = text::decodeUtf8OrGbk(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Files of the Windows edition end their lines with CR LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The newline after the last entry yields an empty piece too: "a\r\nb\r\n" gives a, b and
        // an empty one, dropped here.
        if (!line.isEmpty())
            entries_ << line;
    }
    return true;
}

void PlayList::save() const
{
    // QSaveFile replaces the old list only on commit, so a failed write leaves that file as it
    // was.
    QSaveFile file(filePath_);
    QByteArray bytes;
    for (const QString& entry : entries_)
        bytes += entry.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("cannot write " + filePath_ + ": " + file.errorString()).toStdString());
}

void PlayList::import(const QStringList& chosen)
{
    if (chosen.isEmpty())
        return;
    const QString folder = QFileInfo(chosen.constFirst()).absolutePath();
    for (const QString& path : chosen)
        entries_ << QDir(folder).filePath(QFileInfo(path).fileName());
}

void PlayList::remove(int index)
{
    if (index >= 0 && index < entries_.size())
        entries_.removeAt(index);
}

} // namespace kx::maintenance
