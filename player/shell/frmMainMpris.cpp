#include "player/shell/frmMainMpris.h"

#include "player/playback/MediaEngine.h"
#include "player/playlist/SongRow.h"
#include "player/shell/frmMain.h"
#include "player/tags/SongTexts.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QFileInfo>
#include <QSlider>


frmMainMpris::frmMainMpris(frmMain &window) : window_(window), service_(*this)
{
    MprisService &service = service_;
    const auto changed = [&service] { service.PlayerChanged(); };
    QObject::connect(&window_.services_.engine, &MediaEngine::MediaStateChanged, &service, changed);
    // An engine on its own thread learns the song's length after the song was shown.
    QObject::connect(&window_.services_.engine, &MediaEngine::MediaDurationChanged, &service, changed);
    QObject::connect(&window_.transport_, &Transport::SongShown, &service, [this](int row) {
        rememberShown(row);
        service_.SongShown();
    });
    QObject::connect(&window_.transport_, &Transport::PositionSet, &service, [&service] { service.PositionJumped(); });
    QObject::connect(window_.cbRepeat, &QCheckBox::stateChanged, &service, changed);
    QObject::connect(window_.cbShuffle, &QCheckBox::stateChanged, &service, changed);
    QObject::connect(window_.Slider1, &QSlider::valueChanged, &service, changed);
    // The list's length decides whether there is a song to go to; an edit of the current row's
    // texts (the tag editor) changes the metadata.
    PlaylistModel *model = &window_.playlist_.model();
    QObject::connect(model, &PlaylistModel::rowsInserted, &service, changed);
    QObject::connect(model, &PlaylistModel::rowsRemoved, &service, changed);
    QObject::connect(model, &PlaylistModel::modelReset, &service, changed);
    QObject::connect(model, &PlaylistModel::dataChanged, &service, [this] {
        const int row = window_.state_.CurrentSong;
        if (row >= 1 && row <= window_.playlist_.model().Count() && window_.playlist_.model().Path(row) == shownPath_)
            rememberShown(row);
        service_.PlayerChanged();
    });
    // Start-up has shown its first song before the service was there.
    const int row = window_.state_.CurrentSong;
    if (row >= 1 && row <= model->Count() && model->Path(row) == window_.services_.engine.MediaFile())
        rememberShown(row);
    // Without a session bus, or with every name taken, the player simply has no desktop controls.
    service_.Start(QDBusConnection::sessionBus());
}

// ---- what the desktop reads ----

MprisPlayback frmMainMpris::PlaybackState() const
{
    switch (window_.services_.engine.MediaState()) {
    case MediaEngine::Playing: return MprisPlayback::Playing;
    case MediaEngine::Paused: return MprisPlayback::Paused;
    default: return MprisPlayback::Stopped;
    }
}

MprisSong frmMainMpris::CurrentSong() const
{
    const MediaEngine &engine = window_.services_.engine;
    MprisSong song;
    if (engine.MediaState() == MediaEngine::NoFile || engine.MediaFile().isEmpty())
        return song;
    song.path = engine.MediaFile();
    song.lengthSeconds = engine.MediaDuration();
    if (song.path == shownPath_) {
        song.title = shownTitle_;
        song.artist = shownArtist_;
    } else {
        song.title = QFileInfo(song.path).fileName();
    }
    song.album = albumOf(song.path);
    return song;
}

void frmMainMpris::rememberShown(int row)
{
    const PlaylistModel &model = window_.playlist_.model();
    shownPath_ = model.Path(row);
    shownTitle_ = model.Title(row);
    shownArtist_ = model.Artist(row);
    albumPath_.clear();
}

QString frmMainMpris::albumOf(const QString &path) const
{
    if (path == albumPath_)
        return album_;
    albumPath_ = path;
    // The tag that names the row names the album too (an unreadable file has none).
    album_ = SongTypeOf(path) == SongType::Mp3 ? Mp3SongTexts(path, window_.playlist_.PreferId3v2()).album : QString();
    return album_;
}

double frmMainMpris::PositionSeconds() const
{
    const MediaEngine &engine = window_.services_.engine;
    return engine.MediaState() == MediaEngine::NoFile ? 0.0 : engine.MediaPosition();
}

int frmMainMpris::SongCount() const { return window_.playlist_.model().Count(); }
bool frmMainMpris::RepeatOn() const { return window_.RepeatChecked(); }
bool frmMainMpris::ShuffleOn() const { return window_.ShuffleChecked(); }
int frmMainMpris::VolumePosition() const { return window_.Slider1->value(); }

// ---- what the desktop asks: the commands the window's buttons and keys run ----

void frmMainMpris::PlayButton() { window_.runCommand(WindowCommand::Play); }

void frmMainMpris::PauseButton() { window_.runCommand(WindowCommand::Pause); }

void frmMainMpris::StopButton() { window_.runCommand(WindowCommand::Stop); }

void frmMainMpris::NextButton() { window_.runCommand(WindowCommand::Next); }

void frmMainMpris::PreviousButton() { window_.runCommand(WindowCommand::Previous); }

void frmMainMpris::SeekTo(double seconds)
{
    window_.guarded([&] {
        window_.transport_.SeekTo(seconds);
        // The knob shows the new place at once, also while paused; a value set by the program
        // never seeks.
        window_.setSeekValue(float(seconds));
    });
}

void frmMainMpris::SetRepeat(bool on)
{
    window_.cbRepeat->setChecked(on);
}

void frmMainMpris::SetShuffle(bool on)
{
    window_.cbShuffle->setChecked(on);
}

void frmMainMpris::MoveVolume(int position)
{
    // Through the slider's own action, so the handler of a user's move runs: the engine hears it
    // and the settings save it. A tracking slider runs the action itself when its knob moves; one
    // asked for the place it is at is asked once more, as the engine may not have heard it yet.
    QSlider *slider = window_.Slider1;
    const bool runsByItself = slider->hasTracking() && slider->sliderPosition() != position;
    slider->setSliderPosition(position);
    if (!runsByItself)
        slider->triggerAction(QAbstractSlider::SliderMove);
}

bool frmMainMpris::OpenFile(const QString &path)
{
    // As the command line opens it: added as a drop adds it, then played.
    const int before = window_.playlist_.model().Count();
    window_.OpenPaths({path}, true);
    return window_.playlist_.model().Count() > before;
}

void frmMainMpris::Raise()
{
    if (window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void frmMainMpris::Quit()
{
    // After the reply has gone out: the shut-down saves files and ends the program.
    QMetaObject::invokeMethod(&window_, [window = &window_] { window->runCommand(WindowCommand::Exit); },
                              Qt::QueuedConnection);
}

// ---- the window's side ----

void frmMain::startDesktopControls()
{
    if (!mpris_)
        mpris_ = std::make_unique<frmMainMpris>(*this);
}

QString frmMain::desktopBusName() const
{
    return mpris_ ? mpris_->BusName() : QString();
}
