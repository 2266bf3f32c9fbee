/*
 * Tests the background music from the play list file up to the window. The play list tests work on
 * files in a temporary folder and need no window. The window tests put a recording player behind
 * the form, so a click can be followed through the form's state to the calls the player receives,
 * and the end of a track can be triggered at will. The form finds its list through the session's
 * program folder, so a test writes that file before it makes the form. The last test swaps in the
 * desktop player and lets two short silent tracks really run out.
 */
#include "maintenance/MusicForm1.h"
#include "maintenance/MusicPlayer.h"
#include "maintenance/PlayList.h"

#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QAudioOutput>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kx::maintenance {
namespace {

// Shown when play is asked for and there is no entry or its file is gone. The text below it
// belongs to the automatic step to the next track.
const QString MissingTrack = QStringLiteral("异常错误!可能是曲目已移除,请重新导入!");
const QString TrackFailed = QStringLiteral("异常错误!可能是曲目已移除,系统将自动更新曲目列表!");

// An unreadable file gives a marker instead of an empty array, so a missing file cannot pass for
// an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening with WriteOnly truncates, so nothing of an earlier content remains. The file is closed
// on return, before the code under test reads it. A failed assertion leaves this helper only, not
// the test that called it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// ---------------------------------------------------------------- play list

TEST(PlayListTest, LoadReadsOnePathALine)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList entries;
    };
    const QString a = QStringLiteral("/音乐/一.mp3"), b = QStringLiteral("/music/two.mp3");
    // Neither the encoding nor the line ends are marked in the file, so load() has to recognise
    // them by itself. The first path holds Chinese characters, whose GBK bytes differ from their
    // UTF-8 ones; the second is plain ASCII and looks the same in both. A doubled track is kept
    // twice.
    const Case cases[] = {
        {"empty file", {}, {}},
        {"UTF-8, last line ended", (a + "\n" + b + "\n").toUtf8(), {a, b}},
        {"UTF-8, last line open", (a + "\n" + b).toUtf8(), {a, b}},
        {"Windows line ends", (a + "\r\n" + b + "\r\n").toUtf8(), {a, b}},
        {"blank lines are no tracks", ("\n" + a + "\n\r\n" + b + "\n\n").toUtf8(), {a, b}},
        {"GBK of the Windows edition", text::toGbk(a + "\r\n" + b + "\r\n"), {a, b}},
        {"the same track twice", (b + "\n" + b + "\n").toUtf8(), {b, b}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(dir.file("MusicData"), c.bytes);
        PlayList list(dir.file("MusicData"));
        EXPECT_TRUE(list.load());
        EXPECT_EQ(list.entries(), c.entries);
    }
}

TEST(PlayListTest, MissingFileLoadsEmptyAndSaveWritesUtf8Lines)
{
    test::TempDir dir;
    PlayList list(dir.file("MusicData"));
    // false tells a missing file from an empty one, for which load() returns true with no entries.
    EXPECT_FALSE(list.load());
    EXPECT_TRUE(list.entries().isEmpty());

    // An empty list is saved as zero bytes, without a stray line end.
    list.save();
    EXPECT_EQ(readAll(dir.file("MusicData")), QByteArray());

    list.import({QStringLiteral("/音乐/一.mp3"), QStringLiteral("/音乐/二.mp3")});
    list.save();
    EXPECT_EQ(readAll(dir.file("MusicData")), QStringLiteral("/音乐/一.mp3\n/音乐/二.mp3\n").toUtf8());
    PlayList again(dir.file("MusicData"));
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.entries(), list.entries());
}

// Saving does not create folders; the failure arrives as an exception, which the caller has to
// handle.
TEST(PlayListTest, SaveIntoMissingFolderThrows)
{
    test::TempDir dir;
    PlayList list(dir.file("no-such-folder/MusicData"));
    EXPECT_THROW(list.save(), std::runtime_error);
}

TEST(PlayListTest, ImportRemoveAndClear)
{
    struct Case {
        const char* what;
        QStringList before;
        QStringList chosen;
        QStringList after;
    };
    // Import appends and does not look for duplicates. In the third case only the name of
    // "/other/b.mp3" is used; the folder "/m" comes from the first file, giving "/m/b.mp3".
    const Case cases[] = {
        {"nothing chosen", {"/x/old.mp3"}, {}, {"/x/old.mp3"}},
        {"appended after the list", {"/x/old.mp3"}, {"/m/a.mp3", "/m/b.mp3"}, {"/x/old.mp3", "/m/a.mp3", "/m/b.mp3"}},
        // The dialog gives files of one folder: the first file's folder is the folder of all.
        {"folder of the first file", {}, {"/m/a.mp3", "/other/b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}},
        {"imported twice, listed twice", {"/m/a.mp3"}, {"/m/a.mp3"}, {"/m/a.mp3", "/m/a.mp3"}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayList list(dir.file("MusicData"));
        list.import(c.before);
        list.import(c.chosen);
        EXPECT_EQ(list.entries(), c.after);
    }

    PlayList list(dir.file("MusicData"));
    list.import({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    // -1 is the row a list widget reports with no selection, and 3 is one past the last of three
    // entries; both are ignored.
    list.remove(-1);
    list.remove(3);
    EXPECT_EQ(list.entries(), (QStringList{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
    list.remove(1);
    EXPECT_EQ(list.entries(), (QStringList{"/m/a.mp3", "/m/c.mp3"}));
    list.clear();
    EXPECT_TRUE(list.entries().isEmpty());
}

// ---------------------------------------------------------------- window

// A player that records what the window asks of it. Opening a file that is
// not there fails as the desktop player does.
class FakePlayer final : public MusicPlayer {
public:
    void open(const QString& path) override
    {
        // Logged before the check, so a failed attempt shows up too. The bare name keeps the
        // expected logs free of the temporary folder's path.
        log << "open " + QFileInfo(path).fileName();
        if (!QFileInfo::exists(path))
            throw std::runtime_error("no file");
        track = path;
        // An open track that does not play yet counts as stopped; play() changes that.
        isStopped = true;
    }
    void play() override { log << "play"; isStopped = false; }
    void pause() override { log << "pause"; }
    void resume() override { log << "resume"; }
    // Stopped needs an open track: after close() the player is neither playing nor stopped.
    void stop() override { log << "stop"; isStopped = !track.isEmpty(); }
    void close() override { log << "close"; track.clear(); isStopped = false; }
    qint64 position() const override { return pos; }
    qint64 length() const override { return len; }
    bool stopped() const override { return isStopped; }

    // The open track plays to its end.
    void finish()
    {
        // The position has to reach the length before the signal goes out, because the window
        // tells a finished track from a merely stopped one by it. The window's handler runs within
        // the emit, so a test can check the result straight after finish().
        pos = len;
        isStopped = true;
        emit trackEnded();
    }

    // The calls in the order they came; tests clear it to look at a single action.
    QStringList log;
    // The full path of the open track, empty after close().
    QString track;
    qint64 pos = 0;
    qint64 len = 1000;
    bool isStopped = false;
};

// Each test has its own program folder with a play list file and a folder for tracks, and scripted
// dialogs in place of real ones.
class MusicFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session outlives the test, so its folder is kept here and put back in TearDown.
        savedAppDir_ = session().AppDir;
        session().AppDir = dir_.path() + QLatin1Char('/');
        // The Chinese folder name puts characters beyond ASCII into every path made by track().
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("歌")));
    }
    void TearDown() override { session().AppDir = savedAppDir_; }

    // An (empty) track file in the test folder.
    QString track(const QString& name)
    {
        // The three bytes are no playable track; the recording player checks only that the file
        // exists.
        const QString path = dir_.file(QStringLiteral("歌/") + name);
        writeAll(path, "ID3");
        return path;
    }
    void writePlayList(const QStringList& paths) { writeAll(musicData(), (paths.join('\n') + '\n').toUtf8()); }
    QString musicData() const { return dir_.file(QStringLiteral("MusicData")); }

    std::unique_ptr<TMusicForm1> makeForm()
    {
        auto player = std::make_unique<FakePlayer>();
        // The form takes ownership of the player. This pointer is taken before the move and is
        // valid only as long as that form lives; a later makeForm() replaces it.
        player_ = player.get();
        return std::make_unique<TMusicForm1>(nullptr, std::move(player));
    }
    static QPushButton* button(TMusicForm1& form, const char* name)
    {
        return form.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static void click(TMusicForm1& form, const char* name) { QTest::mouseClick(button(form, name), Qt::LeftButton); }
    static QListWidget* list(TMusicForm1& form) { return form.findChild<QListWidget*>(QStringLiteral("ListBox1")); }
    static QStringList listed(TMusicForm1& form)
    {
        QStringList out;
        for (int i = 0; i < list(form)->count(); ++i)
            out << list(form)->item(i)->text();
        return out;
    }
    // Enabled state of "播放", "暂停", "停止" and the pause button's caption.
    static QString buttons(TMusicForm1& form)
    {
        // For example "+-- 暂停": play is enabled, pause and stop are not, and the pause button
        // reads "暂停".
        QString out;
        for (const char* name : {"BitBtn2", "BitBtn3", "BitBtn4"})
            out += button(form, name)->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
        return out + QLatin1Char(' ') + button(form, "BitBtn3")->text();
    }

    test::TempDir dir_;
    ui::ScopedScriptedDialogs dialogs_;
    FakePlayer* player_ = nullptr;
    QString savedAppDir_;
};

TEST_F(MusicFormTest, StartsIdleOnAnEmptyOrMissingPlayList)
{
    writeAll(musicData(), {});
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("背景音乐"));
    EXPECT_TRUE(listed(*form).isEmpty());
    EXPECT_EQ(form->state(), TMediaState::msNone);
    // Play stays enabled on an empty list; pressing it gives the message about the missing track
    // and leaves the state idle.
    EXPECT_EQ(buttons(*form), QStringLiteral("+-- 暂停"));

    click(*form, "BitBtn2");
    EXPECT_EQ(dialogs_->texts(), QStringList{MissingTrack});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
    EXPECT_EQ(form->state(), TMediaState::msNone);
    form.reset();

    // A deleted play list file comes back empty at the next creation.
    writePlayList({track("a.mp3")});
    // With the file gone, the next window starts empty and writes an empty file in its place.
    ASSERT_TRUE(QFile::remove(musicData()));
    form = makeForm();
    EXPECT_TRUE(listed(*form).isEmpty());
    EXPECT_TRUE(QFile::exists(musicData()));
    EXPECT_EQ(readAll(musicData()), QByteArray());
}

// A play list file that cannot be read or written leaves the list empty:
// the window is made at start-up, which must not fail for it.
TEST_F(MusicFormTest, UnusablePlayListFileGivesAnEmptyList)
{
    // A folder with the play list's name stands in the way: it can neither be read nor written as
    // a file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("MusicData")));
    std::unique_ptr<TMusicForm1> form;
    EXPECT_NO_THROW(form = makeForm());
    EXPECT_TRUE(listed(*form).isEmpty());
    EXPECT_EQ(form->state(), TMediaState::msNone);
}

TEST_F(MusicFormTest, LoadsTheListAndSelectsTheFirstEntry)
{
    const QString a = track("一.mp3"), b = track("二.mp3");
    // The list is stored as the Windows edition leaves it, so the window test covers the
    // conversion as well.
    writeAll(musicData(), text::toGbk(a + "\r\n" + b + "\r\n"));
    auto form = makeForm();
    EXPECT_EQ(listed(*form), (QStringList{a, b}));
    EXPECT_EQ(list(*form)->currentRow(), 0);
    EXPECT_TRUE(player_->log.contains("close")); // the idle state closes the player
    EXPECT_TRUE(form->isHidden());
}

TEST_F(MusicFormTest, ImportAppendsFullPathsAndSavesTheFile)
{
    const QString old = track("old.mp3");
    writePlayList({old});
    auto form = makeForm();
    const QString a = track("a.mp3"), b = track("b.mp3");

    // Three imports follow each other: two files, one of them again, and a cancelled dialog, which
    // comes back as an empty list.
    dialogs_->answerFiles({a, b});
    click(*form, "BitBtn1");
    dialogs_->answerFiles({a});
    click(*form, "BitBtn1");
    dialogs_->answerFiles({}); // cancelled: nothing changes
    click(*form, "BitBtn1");

    const QStringList expected{old, a, b, a};
    EXPECT_EQ(listed(*form), expected);
    EXPECT_EQ(form->playList().entries(), expected);
    EXPECT_EQ(readAll(musicData()), (expected.join('\n') + '\n').toUtf8());
    // An import leaves the selection on the first entry and moves the form to msOpen, ready to
    // play but not playing.
    EXPECT_EQ(list(*form)->currentRow(), 0);
    EXPECT_EQ(form->state(), TMediaState::msOpen);
    EXPECT_EQ(dialogs_->shown().front().kind, ui::ScriptedDialogs::Kind::OpenFiles);
    EXPECT_EQ(dialogs_->shown().front().text, QStringLiteral("MP3文件|*.mp3"));
    // texts() does not count file dialogs, so empty here means that no message appeared.
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_TRUE(dialogs_->scriptDone());
}

// Playing closes the player before it opens the track. The caption "继续" set by a pause survives
// stop and open; play, continue and the idle state bring "暂停" back. msOpen sets buttons but asks
// nothing of the player.
TEST_F(MusicFormTest, StateTableSetsButtonsAndDrivesThePlayer)
{
    writePlayList({track("a.mp3")});
    struct Case {
        TMediaState state;
        QString buttons; // "播放" "暂停" "停止" enabled, pause caption
        QStringList calls;
    };
    // Each row starts from the playing state of the row before.
    const Case cases[] = {
        {TMediaState::msPlay, "+++ 暂停", {"close", "open a.mp3", "play"}},
        {TMediaState::msPause, "+++ 继续", {"pause"}},
        {TMediaState::msContinue, "+++ 暂停", {"resume"}},
        {TMediaState::msPause, "+++ 继续", {"pause"}},
        {TMediaState::msStop, "+-- 继续", {"stop"}},
        {TMediaState::msOpen, "+-- 继续", {}},
        {TMediaState::msPlay, "+++ 暂停", {"close", "open a.mp3", "play"}},
        {TMediaState::msNone, "+-- 暂停", {"close"}},
    };
    auto form = makeForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Cleared for each row, so the log holds the calls of this one transition.
        player_->log.clear();
        form->setState(c.state);
        EXPECT_EQ(form->state(), c.state);
        EXPECT_EQ(buttons(*form), c.buttons);
        EXPECT_EQ(player_->log, c.calls);
    }
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(MusicFormTest, ButtonsPlayPauseResumeAndStop)
{
    const QString a = track("a.mp3"), b = track("b.mp3");
    writePlayList({a, b});
    auto form = makeForm();
    list(*form)->setCurrentRow(1);
    click(*form, "BitBtn2");
    EXPECT_EQ(player_->track, b);
    EXPECT_EQ(form->state(), TMediaState::msPlay);

    // One button serves both ways: the first click pauses, and the second resumes the same track
    // through msContinue without opening it again.
    click(*form, "BitBtn3");
    EXPECT_EQ(form->state(), TMediaState::msPause);
    EXPECT_EQ(button(*form, "BitBtn3")->text(), QStringLiteral("继续"));
    click(*form, "BitBtn3");
    EXPECT_EQ(form->state(), TMediaState::msContinue);
    EXPECT_EQ(button(*form, "BitBtn3")->text(), QStringLiteral("暂停"));
    click(*form, "BitBtn4");
    EXPECT_EQ(form->state(), TMediaState::msStop);
    EXPECT_EQ(player_->log.mid(player_->log.size() - 3), (QStringList{"pause", "resume", "stop"}));

    // Enter in the list plays the selected entry; so does a double-click.
    list(*form)->setCurrentRow(0);
    QTest::keyClick(list(*form), Qt::Key_Return);
    EXPECT_EQ(player_->track, a);
    EXPECT_EQ(form->state(), TMediaState::msPlay);
    list(*form)->setCurrentRow(1);
    // The signal is emitted directly in place of two mouse clicks; the row is selected first, as a
    // real double-click would do.
    emit list(*form)->itemDoubleClicked(list(*form)->item(1));
    EXPECT_EQ(player_->track, b);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(MusicFormTest, MissingTrackFileIsReported)
{
    const QString a = track("a.mp3");
    writePlayList({a});
    auto form = makeForm();
    // The file goes after the list was loaded, so the entry is still shown when play is pressed.
    ASSERT_TRUE(QFile::remove(a));
    player_->log.clear();
    click(*form, "BitBtn2");
    EXPECT_EQ(dialogs_->texts(), QStringList{MissingTrack});
    EXPECT_EQ(form->state(), TMediaState::msNone);
    // The missing file is noticed before the player is asked for anything; not even an open is
    // logged.
    EXPECT_TRUE(player_->log.isEmpty());
}

TEST_F(MusicFormTest, EndOfTrackPlaysTheNextThenGoesIdle)
{
    const QString a = track("a.mp3"), b = track("b.mp3");
    writePlayList({a, b});
    auto form = makeForm();
    click(*form, "BitBtn2");
    ASSERT_EQ(player_->track, a);

    // The end of the first track moves the selection on and plays the second. After the last entry
    // the selection stays where it is, the player is closed and the form is idle: the list does
    // not start over.
    player_->finish();
    EXPECT_EQ(list(*form)->currentRow(), 1);
    EXPECT_EQ(player_->track, b);
    EXPECT_EQ(form->state(), TMediaState::msPlay);

    player_->finish();
    EXPECT_EQ(list(*form)->currentRow(), 1);
    EXPECT_TRUE(player_->track.isEmpty());
    EXPECT_EQ(form->state(), TMediaState::msNone);
    EXPECT_EQ(buttons(*form), QStringLiteral("+-- 暂停"));

    // A notification short of the end with the player stopped: the stopped state.
    click(*form, "BitBtn2");
    // The position is still 1000 from the last finish(), so it is set by hand: 10 of 1000 with the
    // player stopped is not an end. The track stays open and the next entry is not tried.
    player_->pos = 10;
    player_->isStopped = true;
    emit player_->trackEnded();
    EXPECT_EQ(form->state(), TMediaState::msStop);
    EXPECT_EQ(player_->track, b);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(MusicFormTest, NextTrackThatWentAwayIsReported)
{
    const QString a = track("a.mp3"), b = track("b.mp3");
    writePlayList({a, b});
    auto form = makeForm();
    click(*form, "BitBtn2");
    // The first track is already playing, so the loss shows only when it ends and the window moves
    // on by itself. That gives the other message, the one announcing an updated list.
    ASSERT_TRUE(QFile::remove(b));
    player_->finish();
    EXPECT_EQ(dialogs_->texts(), QStringList{TrackFailed});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
}

TEST_F(MusicFormTest, RemovingAnEntryKeepsPlaying)
{
    const QString a = track("a.mp3"), b = track("b.mp3"), c = track("c.mp3");
    writePlayList({a, b, c});
    auto form = makeForm();
    list(*form)->setCurrentRow(1);
    click(*form, "BitBtn2");
    // Emptied so that a call made by the removal would show.
    player_->log.clear();

    // The entry removed is the one playing. The list and its file lose it, while the player is
    // left alone and keeps the track open.
    click(*form, "BitBtn5");
    EXPECT_EQ(listed(*form), (QStringList{a, c}));
    EXPECT_EQ(readAll(musicData()), (a + '\n' + c + '\n').toUtf8());
    EXPECT_TRUE(player_->log.isEmpty());
    EXPECT_EQ(player_->track, b);
    EXPECT_EQ(form->state(), TMediaState::msPlay);
    EXPECT_TRUE(QFile::exists(b)); // the file itself stays

    // With no row selected the form has -1 to work with, which removes nothing.
    list(*form)->setCurrentRow(-1);
    click(*form, "BitBtn5"); // nothing selected: nothing removed
    EXPECT_EQ(listed(*form), (QStringList{a, c}));
}

TEST_F(MusicFormTest, ClearAsksThenEmptiesTheList)
{
    const QString a = track("a.mp3");
    writePlayList({a});
    auto form = makeForm();
    click(*form, "BitBtn2");

    dialogs_->answer(false);
    click(*form, "BitBtn6");
    EXPECT_EQ(listed(*form), QStringList{a});
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("确认框"));
    EXPECT_EQ(dialogs_->last().text, QStringLiteral("清除列表并不会清除歌曲本身,继续吗?"));

    dialogs_->answer(true);
    click(*form, "BitBtn6");
    EXPECT_TRUE(listed(*form).isEmpty());
    EXPECT_EQ(readAll(musicData()), QByteArray());
    // Clearing switches all three buttons off, unlike a start with an empty list, where play is
    // enabled. The player keeps its track.
    EXPECT_EQ(buttons(*form), QStringLiteral("--- 暂停"));
    EXPECT_EQ(player_->track, a); // the music goes on
    EXPECT_TRUE(dialogs_->scriptDone());
}

TEST_F(MusicFormTest, CloseOnlyHides)
{
    writePlayList({track("a.mp3")});
    auto form = makeForm();
    form->show();
    click(*form, "BitBtn2");
    // The window's own button and the ordinary close both just hide it, so the music goes on and
    // the form can be shown again in the state it was in.
    click(*form, "BitBtn7");
    EXPECT_TRUE(form->isHidden());
    form->show();
    form->close();
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(form->state(), TMediaState::msPlay);
    EXPECT_FALSE(player_->log.contains("stop"));
}

// A short silent PCM WAV file.
QByteArray silentWav(int milliseconds)
{
    // One channel of 16 bits takes two bytes a sample: 300 ms give 8000 * 300 / 1000 = 2400
    // samples and 4800 bytes. The product is computed in 32 bits and would wrap from about 537
    // seconds on.
    const quint32 rate = 8000, samples = rate * milliseconds / 1000, dataSize = samples * 2;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw writes put down the bare tag; the stream operator would add a length in front of the
    // text.
    out.writeRawData("RIFF", 4);
    // The size leaves out the first eight bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, so 300 ms give 4836.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    // A format chunk of 16 bytes: PCM, one channel, the rate, 16000 bytes a second, 2 bytes a
    // sample frame, 16 bits a sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    // Zero samples are silence. They are appended to the array directly, after the last write
    // through the stream.
    bytes.append(QByteArray(dataSize, '\0'));
    return bytes;
}

// The desktop player on real tracks, muted: each plays to its end, the next
// one follows, and the window goes idle after the last entry.
TEST_F(MusicFormTest, DesktopPlayerPlaysTheListToItsEnd)
{
    const QString first = dir_.file(QStringLiteral("歌/一.wav")), second = dir_.file(QStringLiteral("歌/二.wav"));
    writeAll(first, silentWav(300));
    writeAll(second, silentWav(300));
    writePlayList({first, second});
    // Declared before the form, so it is destroyed after the player that plays through it.
    QAudioOutput output;
    output.setVolume(0);
    TMusicForm1 form(nullptr, createMediaPlayer(&output));
    // Set up before the click, so that even a very short track cannot end unnoticed.
    QSignalSpy ended(&form.player(), &MusicPlayer::trackEnded);
    click(form, "BitBtn2");
    EXPECT_EQ(form.state(), TMediaState::msPlay);
    // Where no sound system is available the first track does not end within ten seconds, and the
    // test is skipped instead of failing. Once one track has ended, the second wait is an
    // assertion.
    if (!ended.wait(10000))
        GTEST_SKIP() << "no audio back end plays here";
    // The window has already handled the end of the first track here: it is playing again, now
    // with the second row selected.
    EXPECT_EQ(form.state(), TMediaState::msPlay);
    EXPECT_EQ(list(form)->currentRow(), 1);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(form.state(), TMediaState::msNone);
    EXPECT_EQ(buttons(form), QStringLiteral("+-- 暂停"));
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

} // namespace
} // namespace kx::maintenance
