#include "player/playback/Transport.h"

#include "player/playback/FormatTime.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

// Playlist positions are 16-bit; a host reporting more rows than that is treated as full.
int clampedCount(const TransportHost &host)
{
    return std::clamp(host.SongCount(), 0, int(INT16_MAX));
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

Transport::Transport(MediaEngine &engine, TransportHost &host, PlayOrder &order, QObject *parent)
    : QObject(parent), engine_(engine), host_(host), order_(order)
{
    connect(&order_, &PlayOrder::ChoiceDue, this, &Transport::QueueNext);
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
    // The engine has answered the open of the song shown: whether it would open at all is known.
    // (Its length came with it, or just before as MediaDurationChanged.)
    const int current = order_.Current();
    if (current >= 1 && current <= clampedCount(host_) && host_.SongPath(current) == engine_.MediaFile())
        host_.setSongUnplayable(current, engine_.MediaState() == MediaEngine::NoFile ? engine_.MediaError() : QString());
    if (std::exchange(passOverOnAnswer_, false) && engine_.MediaState() == MediaEngine::NoFile)
        passOverInTurn(engine_.MediaFile());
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

    // The mark moves from wherever it went (its row may have moved up) to the new current row.
    order_.makeCurrent(int16_t(index));
    // A song that will not open is still passed over, but its row says why, until it opens again:
    // the open's answer (MediaPlayer1_Opened) tells; a song that started without a gap opened.
    if (open)
        engine_.setMediaFile(host_.SongPath(index));
    else
        host_.setSongUnplayable(index, QString());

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
    QueueNext();
    Q_EMIT SongShown(index);
}

void Transport::showTexts()
{
    host_.setSongLabel(QStringLiteral("Current Song: ") + shown_.title + QStringLiteral(" by ") + shown_.artist);

    const QString caption = host_.playerName() + QStringLiteral(" - [") + shown_.title + QLatin1Char('-')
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
    int row = order_.Current();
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

void Transport::QueueNext()
{
    if (!order_.Choose(clampedCount(host_), [this](int row) { return host_.SongPath(row); }))
        return;
    const PlayOrder::Choice &queued = order_.Queued();
    queuedSerial_ = engine_.setMediaNext(queued.after, queued.path);
}

void Transport::MediaPlayer1_NextStarted(std::uint64_t serial)
{
    const QString started = engine_.MediaFile();
    const PlayOrder::Choice &queued = order_.Queued();
    if (queued.row > 0 && (serial == queuedSerial_ || started == queued.path)) {
        // The song the rule picked has started where the one before ended: shown as a song
        // change shows it, but not opened again.
        host_.setStoppedByUser(false);
        ShowSong(queued.row, false);
        return;
    }
    // The engine went on with a choice the window had dropped (it changed a moment before the
    // end): the song that ended is followed by what the rule picks now.
    inTurn([this] { next(); });
}

void Transport::PlaySong(int index)
{
    inTurn([this, index] { playSong(index); });
}

void Transport::playSong(int index)
{
    ShowSong(index < 1 ? 1 : index, true);
    // With an index past the list this replays the file that was already open.
    if (!engine_.MediaFile().isEmpty()) {
        engine_.MediaPlay();
        host_.setStoppedByUser(false);
    }
}

void Transport::imgPlay_Click()
{
    // The row selected at the click counts, also when the click is carried out later.
    const int selected = host_.SelectedSong();
    inTurn([this, selected] { playSong(selected > 0 ? selected : order_.Current()); });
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
    inTurn([this] { next(); });
}

void Transport::SongEnded()
{
    // The song that follows is passed over as soon as the engine says it will not open. Only this
    // once: a run of such songs is passed over one a tick, so a list of them all with Repeat on
    // does not turn into a loop of opens.
    passOverOnAnswer_ = true;
    next();
}

void Transport::PassOverUnopened()
{
    next();
}

void Transport::passOverInTurn(const QString &unopened)
{
    // A notice is an entry point and asks for its turn once. It asks from the event loop: an engine
    // on the caller's thread answers inside the step's open, where no step may ask for another.
    QMetaObject::invokeMethod(
        this,
        [this, unopened] {
            inTurn([this, unopened] {
                // Unless a click came first (it stopped, or went elsewhere) or the tick passed it over.
                if (engine_.MediaFile() == unopened && engine_.MediaState() == MediaEngine::NoFile
                    && !host_.bStoppedByUser())
                    next();
            });
        },
        Qt::QueuedConnection);
}

void Transport::next()
{
    const int pick = order_.NextPick(clampedCount(host_));
    if (pick > 0) {
        playSong(pick);
    } else {
        // End of the list: show the first song, ready but silent.
        host_.setStoppedByUser(true);
        ShowSong(1, true);
    }
}

void Transport::imgPrev_Click()
{
    overtakeOpen();
    inTurn([this] { previous(); });
}

void Transport::previous()
{
    playSong(order_.PreviousPick(clampedCount(host_)));
}

void Transport::lstPlayList1_DblClick()
{
    overtakeOpen();
    inTurn([this] {
        const int selected = host_.SelectedSong();
        if (selected > 0)
            playSong(selected);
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
    const int current = order_.Current();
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
    inTurn([this, percent] { seekTo(engine_.MediaDuration() * (double(percent) / 100.0)); });
}

void Transport::SeekTo(double seconds)
{
    inTurn([this, seconds] { seekTo(seconds); });
}

void Transport::seekTo(double seconds)
{
    engine_.setMediaPosition(seconds);
    Q_EMIT PositionSet();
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
        seekTo(target);
        host_.setSeekValue(float(target));
    });
}
