/*
 * Plays MP3 files from a list that is kept on disk between runs. The buttons, a double click and
 * Return in the list lead to setState, which records the state and lets applyState drive the
 * player and the button states together. The player reports back through MediaPlayer1Notify, which
 * moves on to the next row at the end of a track. list_ holds the paths and ListBox1 mirrors it
 * row for row, so after each change of the list showPlayList has to run before a row is used as an
 * index.
 */
#include "maintenance/MusicForm1.h"

#include "data/Session.h"
#include "ui/Dialogs.h"

#include "ui_MusicForm1.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <stdexcept>

namespace kx::maintenance {
namespace {

const QString Caption = QStringLiteral("提示框");

void trackMissing()
{
    ui::dialogs().information(Caption, QStringLiteral("异常错误!可能是曲目已移除,请重新导入!"));
}

} // namespace

// AppDir must end in a separator, as the name is simply appended. runInitialization deletes a file
// of the same name in the folder it is given.
QString musicDataPath()
{
    return session().AppDir + QStringLiteral("MusicData");
}

// Takes over a player handed in by the caller, or makes the media player when given null; either
// way the dialog owns it.
TMusicForm1::TMusicForm1(QWidget* parent, std::unique_ptr<MusicPlayer> player)
    : QDialog(parent), ui(std::make_unique<Ui::TMusicForm1>()),
      player_(player ? std::move(player) : createMediaPlayer()), list_(musicDataPath())
{
    ui->setupUi(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TMusicForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TMusicForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TMusicForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TMusicForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TMusicForm1::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TMusicForm1::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TMusicForm1::BitBtn7Click);
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, &TMusicForm1::ListBox1DblClick);
    connect(player_.get(), &MusicPlayer::trackEnded, this, &TMusicForm1::MediaPlayer1Notify);
    // Lets eventFilter see Return before the list or the dialog handles it.
    ui->ListBox1->installEventFilter(this);

    // Needs the widgets and the player in place, since it sets buttons and closes the player.
    setState(TMediaState::msNone);
    // The window is made at start-up: a play list file that cannot be read
    // or written leaves the list empty rather than stopping the program.
    try {
        if (!list_.load())
            list_.save();
    } catch (const std::exception&) {
        list_.clear();
    }
    // Selects the first track; for an empty list row 0 is out of range and nothing is selected.
    showPlayList(0);
}

TMusicForm1::~TMusicForm1() = default;

void TMusicForm1::setState(TMediaState state)
{
    // Recorded before it is applied, and kept even when applying fails. Exceptions from the player
    // end in a message here, so callers of setState need not catch them.
    state_ = state;
    try {
        applyState(state);
    } catch (const std::exception&) {
        ui::dialogs().information(Caption, QStringLiteral("异常错误!可能是曲目已移除,系统将自动更新曲目列表!"));
    }
}

void TMusicForm1::applyState(TMediaState state)
{
    const QString pauseCaption = QStringLiteral("暂停");
    switch (state) {
    case TMediaState::msOpen:
        ui->BitBtn2->setEnabled(true);
        ui->BitBtn3->setEnabled(false);
        ui->BitBtn4->setEnabled(false);
        break;
    case TMediaState::msPlay: {
        ui->BitBtn3->setEnabled(true);
        ui->BitBtn4->setEnabled(true);
        // The previous track is closed first, so when the check below throws for a missing
        // selection, nothing is left playing and setState shows the message.
        player_->close();
        ui->BitBtn3->setText(pauseCaption);
        const int row = ui->ListBox1->currentRow();
        if (row < 0 || row >= list_.entries().size())
            throw std::runtime_error("no track selected");
        player_->open(list_.entries().at(row));
        player_->play();
        break;
    }
    case TMediaState::msPause:
        player_->pause();
        ui->BitBtn3->setText(QStringLiteral("继续"));
        break;
    case TMediaState::msContinue:
        player_->resume();
        ui->BitBtn3->setText(pauseCaption);
        break;
    case TMediaState::msStop:
        player_->stop();
        ui->BitBtn3->setEnabled(false);
        ui->BitBtn4->setEnabled(false);
        break;
    case TMediaState::msNone:
        ui->BitBtn3->setEnabled(false);
        ui->BitBtn4->setEnabled(false);
        ui->BitBtn2->setEnabled(true);
        ui->BitBtn3->setText(pauseCaption);
        player_->close();
        break;
    }
}

void TMusicForm1::showPlayList(int row)
{
    ui->ListBox1->clear();
    ui->ListBox1->addItems(list_.entries());
    // A row outside the list, including -1, clears the selection. This check lets callers pass 0
    // or -1 without looking at the size first.
    ui->ListBox1->setCurrentRow(row >= 0 && row < ui->ListBox1->count() ? row : -1);
}

void TMusicForm1::BitBtn1Click()
{
    const QStringList chosen = ui::dialogs().openFiles(QStringLiteral("打开"), QStringLiteral("MP3文件|*.mp3"));
    if (chosen.isEmpty())
        return;
    // The dialog leaves the working directory alone and the embedded database
    // is opened by its full path: the connection needs no reopening here.
    list_.import(chosen);
    showPlayList(0);
    setState(TMediaState::msOpen);
    list_.save();
}

void TMusicForm1::BitBtn2Click()
{
    // With no row selected, playing starts at the first one. An empty list still goes on to
    // ListBox1DblClick, which reports the missing track.
    if (ui->ListBox1->currentRow() < 0 && ui->ListBox1->count() > 0)
        ui->ListBox1->setCurrentRow(0);
    ListBox1DblClick();
}

void TMusicForm1::BitBtn3Click()
{
    // One button toggles both ways on state_: msPause leads to msContinue, and any other state
    // leads to msPause.
    setState(state_ == TMediaState::msPause ? TMediaState::msContinue : TMediaState::msPause);
}

void TMusicForm1::BitBtn4Click()
{
    setState(TMediaState::msStop);
}

void TMusicForm1::BitBtn5Click()
{
    const int row = ui->ListBox1->currentRow();
    if (row < 0)
        return;
    // Only the entry goes: whatever plays goes on playing.
    list_.remove(row);
    // Keeps the selection at the same position, or on the new last entry. Removing row 2 of three
    // gives min(2, 1) = 1; removing the only entry gives min(0, -1) = -1, no selection.
    showPlayList(std::min(row, static_cast<int>(list_.entries().size()) - 1));
    list_.save();
}

void TMusicForm1::BitBtn6Click()
{
    if (!ui::dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("清除列表并不会清除歌曲本身,继续吗?")))
        return;
    list_.clear();
    showPlayList(-1);
    list_.save();
    // Nothing is left to play. The next import enables this button again through msOpen.
    ui->BitBtn2->setEnabled(false);
    ui->BitBtn3->setEnabled(false);
    ui->BitBtn4->setEnabled(false);
}

void TMusicForm1::BitBtn7Click()
{
    // Hides the window without touching the player, so a track goes on playing and the list stays
    // loaded.
    hide();
}

void TMusicForm1::ListBox1DblClick()
{
    const int row = ui->ListBox1->currentRow();
    // Row and file are checked before the state changes: a track that has vanished from the disk
    // brings a message and leaves the current playback alone.
    if (row >= 0 && row < list_.entries().size() && QFileInfo::exists(list_.entries().at(row)))
        setState(TMediaState::msPlay);
    else
        trackMissing();
}

void TMusicForm1::MediaPlayer1Notify()
{
    // The end counts as reached only with a known length, so a length of 0 never triggers the step
    // to the next track.
    if (player_->length() > 0 && player_->position() >= player_->length()) {
        // Counts from the selected row, which the user may have moved since the track began. In a
        // list of three, row 1 leads to row 2, and row 2 ends in msNone.
        const int next = ui->ListBox1->currentRow() + 1;
        if (next < ui->ListBox1->count()) {
            ui->ListBox1->setCurrentRow(next);
            setState(TMediaState::msPlay);
        } else {
            setState(TMediaState::msNone);
        }
    }
    // Asked after the step above, so it sees the player as that step left it; a stopped player
    // gets its pause and stop buttons disabled.
    if (player_->stopped())
        setState(TMediaState::msStop);
}

bool TMusicForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListBox1DblClick();
            // Swallows the key, which would otherwise travel on to the dialog and could press its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kx::maintenance
