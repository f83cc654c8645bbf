#include "player/playback/Transport.h"

#include "player/playback/FormatTime.h"
#include "player/playlist/RandomIndex.h"

#include <algorithm>

namespace {

// Playlist positions are 16-bit; a host reporting more rows than that is treated as full.
int clampedCount(const TransportHost &host)
{
    return std::clamp(host.SongCount(), 0, int(INT16_MAX));
}

// k uniform over 1..n (1 for an empty list): RandomIndex of n - 1 is 0..n-1.
int randomSong(int n)
{
    return 1 + RandomIndex(int16_t(n - 1));
}

} // namespace

std::optional<StatePictures> StatePicturesFor(int mediaState)
{
    switch (mediaState) {
    case MediaEngine::Stopped:
    case MediaEngine::NoFile:
        return StatePictures{17, 10, 7};   // STOPACTIVE, PLAY, PAUSE
    case MediaEngine::Paused:
        return StatePictures{16, 11, 8};   // STOP, PLAYACTIVE, PAUSEACTIVE
    case MediaEngine::Playing:
        return StatePictures{16, 11, 7};   // STOP, PLAYACTIVE, PAUSE
    default:
        return std::nullopt;
    }
}

Transport::Transport(MediaEngine &engine, TransportHost &host, QObject *parent)
    : QObject(parent), engine_(engine), host_(host)
{
    connect(&engine_, &MediaEngine::MediaStateChanged, this,
            [this](int, int) { MediaPlayer1_MediaStateChanged(); });
    connect(&engine_, &MediaEngine::MediaDurationChanged, this, &Transport::MediaPlayer1_DurationChanged);
    connect(&engine_, &MediaEngine::MediaOpened, this, &Transport::MediaPlayer1_Opened);
    connect(&engine_, &MediaEngine::MediaNextStarted, this, &Transport::MediaPlayer1_NextStarted);
}

void Transport::inTurn(std::function<void()> click)
{
    engine_.whenSettled(*this, std::move(click));
}

void Transport::MediaPlayer1_Opened()
{
    // The song shown has only now been opened: whether it would open at all is known. (Its length
    // came just before, as MediaDurationChanged.)
    const int current = host_.CurrentSong();
    if (current >= 1 && current <= clampedCount(host_) && host_.SongPath(current) == engine_.MediaFile())
        host_.setSongUnplayable(current, engine_.MediaState() == MediaEngine::NoFile ? engine_.MediaError() : QString());
    // Songs play on silently without a device; the user is told so once, not with every song.
    if (!noSoundSaid_ && engine_.MediaState() != MediaEngine::NoFile && !engine_.MediaOutputProblem().isEmpty()) {
        noSoundSaid_ = true;
        Q_EMIT NoSoundOutput(engine_.MediaOutputProblem());
    }
}

void Transport::ShowCurrentSong(int index)
{
    ShowSong(index, true);
}

void Transport::ShowSong(int index, bool open)
{
    const int n = clampedCount(host_);
    if (index > n || index < 1)
        return;

    // The highlight moves with its row when rows above it are removed, so it need not stand at
    // CurrentSong any more: every bold row is cleared, and only the new current row is ever bold.
    host_.clearSongBold();

    host_.setCurrentSong(int16_t(index));
    if (open)
        engine_.setMediaFile(host_.SongPath(index));
    // A song that will not open is still passed over, but its row says why, until it opens again.
    host_.setSongUnplayable(index, engine_.MediaState() == MediaEngine::NoFile ? engine_.MediaError() : QString());

    shown_ = {host_.SongPath(index), host_.SongTitle(index), host_.SongArtist(index)};
    showTexts();

    host_.setSeekMax(std::max<int32_t>(0, RoundToInt32(engine_.MediaDuration())));
    host_.setSeekMin(0);
    // A song just opened stands at its start, and the knob with it: the status timer moves the knob
    // only while a song plays, so a song shown silently (the end of the list) would keep the place
    // the last one ended at while the display says 0:00.
    if (open)
        host_.setSeekValue(0);

    host_.selectAndShowSong(index);
    host_.setSongBold(index, true);
    QueueNext();
    Q_EMIT SongShown(index);
}

void Transport::showTexts()
{
    host_.setSongLabel(QStringLiteral("Current Song: ") + shown_.title + QStringLiteral(" by ") + shown_.artist);

    const QString caption = host_.sPlayerName() + QStringLiteral(" - [") + shown_.title + QLatin1Char('-')
                            + shown_.artist + QStringLiteral("]  ");
    host_.setFormTitle(caption);
    host_.setCaption(caption);
}

void Transport::RowTextsChanged()
{
    if (shown_.path.isEmpty())
        return;
    // The label tells of a file, not of a row: after a sort the current row may hold another song,
    // while the label still names the one shown. So the texts are those of a row of that file (the
    // current row first, the usual case), and nothing changes when no row holds it any more.
    const int n = clampedCount(host_);
    int row = host_.CurrentSong();
    if (row < 1 || row > n || host_.SongPath(row) != shown_.path) {
        row = 0;
        for (int i = 1; i <= n && row == 0; ++i)
            if (host_.SongPath(i) == shown_.path)
                row = i;
    }
    if (row == 0)
        return;
    const QString title = host_.SongTitle(row);
    const QString artist = host_.SongArtist(row);
    // Unchanged texts leave the caption where its scrolling has taken it.
    if (title == shown_.title && artist == shown_.artist)
        return;
    shown_.title = title;
    shown_.artist = artist;
    showTexts();
}

void Transport::setGapless(bool on)
{
    gapless_ = on;
    QueueNext();
}

void Transport::PlaylistChanged()
{
    ++revision_;
    QueueNext();
}

int Transport::EndOfSongPick()
{
    const int n = clampedCount(host_);
    const int current = host_.CurrentSong();
    if (host_.ShuffleChecked()) {
        ReseedRandomFromClock();
        int k = 1;
        if (n >= 2) {
            // Never the song that is on now: with two songs this always takes the other one.
            do {
                k = randomSong(n);
            } while (k == current);
        }
        return k;
    }
    if (current != n)
        return current + 1;
    return host_.RepeatChecked() ? 1 : 0;
}

void Transport::QueueNext()
{
    const int n = clampedCount(host_);
    const int current = host_.CurrentSong();
    Inputs now;
    now.current = current;
    now.count = n;
    now.after = current >= 1 && current <= n ? host_.SongPath(current) : QString();
    now.shuffle = host_.ShuffleChecked();
    now.repeat = host_.RepeatChecked();
    now.gapless = gapless_;
    now.revision = revision_;
    if (now == inputs_)
        return;
    inputs_ = now;
    queued_ = {};
    // Nothing follows a song that is not in the list, nor anything with the option off.
    if (gapless_ && current >= 1 && current <= n) {
        const int pick = EndOfSongPick();
        if (pick >= 1 && pick <= n)
            queued_ = {pick, host_.SongPath(pick), 0};
    }
    queued_.serial = engine_.setMediaNext(queued_.row > 0 ? now.after : QString(), queued_.path);
}

void Transport::MediaPlayer1_NextStarted(std::uint64_t serial)
{
    const QString started = engine_.MediaFile();
    if (queued_.row > 0 && (serial == queued_.serial || started == queued_.path)) {
        // The song the rule picked has started where the one before ended: shown as the song
        // change of today shows it, but not opened again.
        host_.setStoppedByUser(false);
        ShowSong(queued_.row, false);
        return;
    }
    // The engine went on with a choice the window had dropped (it changed a moment before the
    // end): the song that ended is followed by what the rule picks now.
    inTurn([this] { Next(); });
}

void Transport::PlaySong(int index)
{
    inTurn([this, index] {
        ShowCurrentSong(index < 1 ? 1 : index);
        // With an index past the list this replays the file that was already open.
        if (!engine_.MediaFile().isEmpty()) {
            engine_.MediaPlay();
            host_.setStoppedByUser(false);
        }
    });
}

void Transport::imgPlay_Click()
{
    // The row selected at the click counts, also when the click is carried out later.
    const int selected = host_.SelectedSong();
    inTurn([this, selected] { PlaySong(selected > 0 ? selected : host_.CurrentSong()); });
}

void Transport::imgPause_Click()
{
    inTurn([this] {
        if (engine_.MediaState() == MediaEngine::Playing)
            engine_.MediaPause();
        else
            engine_.MediaPlay();
    });
}

void Transport::overtakeOpen()
{
    // The song being opened will not play: until the click is carried out, nothing moves on by
    // itself from the file that did not open (the click then sets what it means).
    if (engine_.overtakeOpen())
        host_.setStoppedByUser(true);
}

void Transport::imgStop_Click()
{
    overtakeOpen();
    inTurn([this] {
        engine_.MediaStop();
        engine_.setMediaPosition(0);
        host_.setSeekValue(0); // back at the start, as the display will say
        host_.setStoppedByUser(true);
        Q_EMIT PositionSet();
    });
}

void Transport::imgNext_Click()
{
    overtakeOpen();
    inTurn([this] { Next(); });
}

void Transport::Next()
{
    const int pick = EndOfSongPick();
    if (pick > 0) {
        PlaySong(pick);
    } else {
        // End of the list: show the first song, ready but silent.
        host_.setStoppedByUser(true);
        ShowCurrentSong(1);
    }
}

void Transport::imgPrev_Click()
{
    overtakeOpen();
    inTurn([this] { Previous(); });
}

void Transport::Previous()
{
    const int n = clampedCount(host_);

    if (host_.ShuffleChecked()) {
        ReseedRandomFromClock();
        PlaySong(randomSong(n));   // may pick the current song again
        return;
    }

    // Previous wraps from the first song to the last whatever Repeat says.
    const int current = host_.CurrentSong();
    PlaySong(current == 1 ? n : current - 1);
}

void Transport::lstPlayList1_DblClick()
{
    overtakeOpen();
    inTurn([this] {
        const int selected = host_.SelectedSong();
        if (selected > 0)
            PlaySong(selected);
    });
}

void Transport::MediaPlayer1_DurationChanged()
{
    // The open gave an estimate; the seek bar's range follows the length as it is learnt.
    host_.setSeekMax(std::max<int32_t>(0, RoundToInt32(engine_.MediaDuration())));
}

void Transport::MediaPlayer1_MediaStateChanged()
{
    // A song whose stream broke while it was open is marked like one that would not open.
    const int current = host_.CurrentSong();
    if (engine_.MediaState() == MediaEngine::NoFile && !engine_.MediaError().isEmpty() && current >= 1
        && current <= clampedCount(host_) && host_.SongPath(current) == engine_.MediaFile())
        host_.setSongUnplayable(current, engine_.MediaError());
    const auto pictures = StatePicturesFor(engine_.MediaState());
    if (!pictures)
        return;
    host_.setStatePicture(StateButton::Stop, pictures->stop);
    host_.setStatePicture(StateButton::Play, pictures->play);
    host_.setStatePicture(StateButton::Pause, pictures->pause);
}

void Transport::Slider1_Scroll(int value)
{
    engine_.setMediaVolume(value);
}

void Transport::Slider2_Scroll(int value)
{
    engine_.setMediaBalance(value);
}

void Transport::KelSlider1_Moved()
{
    const int32_t percent = host_.SeekPercent();
    inTurn([this, percent] { SeekTo(engine_.MediaDuration() * (double(percent) / 100.0)); });
}

void Transport::SeekTo(double seconds)
{
    inTurn([this, seconds] {
        engine_.setMediaPosition(seconds);
        Q_EMIT PositionSet();
    });
}

void Transport::SeekBy(double seconds)
{
    // The place is read in turn, so a key held down steps on from where the previous step landed
    // rather than from a place the engine has not yet left.
    inTurn([this, seconds] {
        if (engine_.MediaState() == MediaEngine::NoFile)
            return;
        const double length = std::max(0.0, engine_.MediaDuration());
        const double target = std::clamp(engine_.MediaPosition() + seconds, 0.0, length);
        SeekTo(target);
        host_.setSeekValue(float(target));
    });
}
