/*
 * Plays one local audio file at a time through Qt's QMediaPlayer behind the MusicPlayer interface.
 * The caller gets the object from createMediaPlayer, opens a track and then plays, pauses or stops
 * it; trackEnded comes back when the media reaches its end. A flag set by open and cleared by
 * close tells an idle player from a stopped track.
 */
#include "maintenance/MusicPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <stdexcept>

namespace kx::maintenance {
namespace {

class MediaPlayer final : public MusicPlayer {
public:
    explicit MediaPlayer(QAudioOutput* output) : player_(this)
    {
        if (!output)
            output = new QAudioOutput(this);
        player_.setAudioOutput(output);
        connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                emit trackEnded();
        });
    }

    void open(const QString& path) override
    {
        // Closing first means a failed open leaves no track behind: open_ stays false and
        // stopped() answers false.
        close();
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            throw std::runtime_error(("cannot open " + path).toStdString());
        player_.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        open_ = true;
    }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void resume() override { player_.play(); }
    void stop() override { player_.stop(); }
    void close() override
    {
        player_.stop();
        player_.setSource(QUrl());
        open_ = false;
    }

    qint64 position() const override
    {
        // The back end may stop a few milliseconds short of the length it
        // reported: a track at its end has reached it.
        return player_.mediaStatus() == QMediaPlayer::EndOfMedia ? player_.duration() : player_.position();
    }
    qint64 length() const override { return player_.duration(); }
    // QMediaPlayer is in StoppedState even without a source, so open_ must be checked as well.
    bool stopped() const override { return open_ && player_.playbackState() == QMediaPlayer::StoppedState; }

private:
    QMediaPlayer player_;
    bool open_ = false;
};

} // namespace

std::unique_ptr<MusicPlayer> createMediaPlayer(QAudioOutput* output)
{
    return std::make_unique<MediaPlayer>(output);
}

} // namespace kx::maintenance
