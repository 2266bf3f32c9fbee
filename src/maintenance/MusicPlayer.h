#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;

namespace kx::maintenance {

// What the music window needs of a player: one track at a time, opened by
// file name. Tests put a scripted player in its place.
class MusicPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens a track (closing the previous one); throws std::runtime_error
    // when the file cannot be read.
    virtual void open(const QString& path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    // Releases the track; a closed player is neither playing nor stopped.
    virtual void close() = 0;

    // Milliseconds.
    virtual qint64 position() const = 0;
    virtual qint64 length() const = 0;
    // True when a track is open and not playing or paused.
    virtual bool stopped() const = 0;

signals:
    // The open track played to its end.
    void trackEnded();
};

// The desktop player (Qt Multimedia). Without `output` it plays on the
// default audio device; a test may give a muted one.
std::unique_ptr<MusicPlayer> createMediaPlayer(QAudioOutput* output = nullptr);

} // namespace kx::maintenance
