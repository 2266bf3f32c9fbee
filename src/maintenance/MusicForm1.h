#pragma once

#include "maintenance/MusicPlayer.h"
#include "maintenance/PlayList.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TMusicForm1;
}

namespace kx::maintenance {

// The player's state as the window sets it; each change runs its effect on
// the buttons and the player (see TMusicForm1::setState).
enum class TMediaState { msOpen, msPlay, msPause, msContinue, msStop, msNone };

// The play list file: "MusicData" in the program folder.
QString musicDataPath();

// "背景音乐": a small MP3 player for music while working. Created hidden at
// start-up and kept until the program ends; it is shown without modality
// and closing it only hides it, so the music goes on.
class TMusicForm1 : public QDialog {
    Q_OBJECT

public:
    // Loads the play list file, or creates it empty when it is missing, and
    // selects the first entry. Without `player` the desktop player is used.
    explicit TMusicForm1(QWidget* parent = nullptr, std::unique_ptr<MusicPlayer> player = nullptr);
    ~TMusicForm1() override;

    TMediaState state() const { return state_; }
    // Runs the state's effect. A failure (a track that went away) is shown
    // as a message, not raised.
    void setState(TMediaState state);

    const PlayList& playList() const { return list_; }
    MusicPlayer& player() { return *player_; }

public slots:
    void BitBtn1Click(); // "导入"
    void BitBtn2Click(); // "播放"
    void BitBtn3Click(); // "暂停" / "继续"
    void BitBtn4Click(); // "停止"
    void BitBtn5Click(); // "移除单曲"
    void BitBtn6Click(); // "清空列表"
    void BitBtn7Click(); // "关闭"
    // Double-click or Enter on an entry: plays it when its file exists.
    void ListBox1DblClick();
    // The player's end-of-track notification: on to the next entry.
    void MediaPlayer1Notify();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyState(TMediaState state);
    // Refills the list box from the play list and selects `row` (none when
    // out of range).
    void showPlayList(int row);

    std::unique_ptr<Ui::TMusicForm1> ui;
    std::unique_ptr<MusicPlayer> player_;
    PlayList list_;
    TMediaState state_ = TMediaState::msNone;
};

} // namespace kx::maintenance
