#include "player/shell/controller/PlayerMprisHost.h"

#include "player/common/FileKinds.h"
#include "player/playback/MediaEngine.h"
#include "player/playback/StationDisplay.h"
#include "player/shell/controller/PlayerController.h"
#include "player/tags/CoverArt.h"

#include <QDBusConnection>
#include <QFileInfo>

PlayerMprisHost::PlayerMprisHost(PlayerController &player)
    : player_(player), service_(*this, player.door()),
      covers_(coverart::DefaultCacheFolder(), [this](const QString &path, const QString &url) {
          // Told only when there is something to show, so songs without a cover change nothing.
          if (path != artPath_ || url == artUrl_)
              return;
          artUrl_ = url;
          service_.PlayerChanged();
      })
{
    covers_.setAlbumFound([this](const QString &path, const QString &album) {
        if (path != shownPath_ || (path == albumPath_ && album == album_))
            return;
        albumPath_ = path;
        album_ = album;
        service_.PlayerChanged();
    });
    MprisService &service = service_;
    const auto changed = [&service] { service.PlayerChanged(); };
    QObject::connect(&player_.engine(), &MediaEngine::MediaStateChanged, &service, changed);
    // An engine on its own thread learns the song's length after the song was shown.
    QObject::connect(&player_.engine(), &MediaEngine::MediaDurationChanged, &service, changed);
    // A station tells the song it plays as it goes.
    QObject::connect(&player_.engine(), &MediaEngine::MediaStreamChanged, &service, changed);
    QObject::connect(&player_.transport(), &Transport::SongShown, &service, [this](int row) {
        rememberShown(row);
        service_.SongShown();
    });
    QObject::connect(&player_.transport(), &Transport::PositionSet, &service, [&service] { service.PositionJumped(); });
    // The repeat and shuffle boxes and the volume.
    QObject::connect(&player_, &PlayerController::ControlsChanged, &service, changed);
    // The list's length decides whether there is a song to go to; an edit of the current row's
    // texts (the tag editor) changes the metadata.
    PlaylistModel *model = &player_.playlist().model();
    QObject::connect(model, &PlaylistModel::rowsInserted, &service, changed);
    QObject::connect(model, &PlaylistModel::rowsRemoved, &service, changed);
    QObject::connect(model, &PlaylistModel::modelReset, &service, changed);
    QObject::connect(model, &PlaylistModel::dataChanged, &service, [this] {
        const int row = player_.playOrder().Current();
        const PlaylistModel &songs = player_.playlist().model();
        if (row >= 1 && row <= songs.Count() && songs.Path(row) == shownPath_)
            rememberShown(row);
        service_.PlayerChanged();
    });
    // Start-up has shown its first song before the service was there.
    const int row = player_.playOrder().Current();
    if (row >= 1 && row <= model->Count() && model->Path(row) == player_.engine().MediaFile())
        rememberShown(row);
    // Without a session bus, or with every name taken, the player simply has no desktop controls.
    service_.Start(QDBusConnection::sessionBus());
}

// ---- what the desktop reads ----

MprisPlayback PlayerMprisHost::PlaybackState() const
{
    switch (player_.engine().MediaState()) {
    case MediaEngine::Playing: return MprisPlayback::Playing;
    case MediaEngine::Paused: return MprisPlayback::Paused;
    default: return MprisPlayback::Stopped;
    }
}

MprisSong PlayerMprisHost::CurrentSong() const
{
    const MediaEngine &engine = player_.engine();
    MprisSong song;
    if (engine.MediaState() == MediaEngine::NoFile || engine.MediaFile().isEmpty())
        return song;
    song.path = engine.MediaFile();
    song.lengthSeconds = engine.MediaDuration();
    if (file_kinds::IsStreamUrl(song.path)) {
        // A station: the song it plays now, its artist only where the stream told one.
        const StationSongTexts texts = StationTexts(engine.MediaStream(), song.path == shownPath_ ? shownTitle_ : song.path);
        song.title = texts.title;
        song.artist = texts.artistTold ? texts.artist : QString();
    } else if (song.path == shownPath_) {
        song.title = shownTitle_;
        song.artist = shownArtist_;
    } else {
        song.title = QFileInfo(song.path).fileName();
    }
    if (song.path == albumPath_)
        song.album = album_;
    if (song.path == artPath_)
        song.artUrl = artUrl_;
    return song;
}

void PlayerMprisHost::rememberShown(int row)
{
    const PlaylistModel &model = player_.playlist().model();
    shownPath_ = model.Path(row);
    shownTitle_ = model.Title(row);
    shownArtist_ = model.Artist(row);
    // Every showing looks again (a cover put beside the song meanwhile is found); the one known
    // stays until the answer, so a new showing of the same song does not take it away and back.
    if (shownPath_ != artPath_) {
        artPath_ = shownPath_;
        artUrl_.clear();
    }
    covers_.lookup(shownPath_, player_.playlist().PreferId3v2());
}

double PlayerMprisHost::PositionSeconds() const
{
    const MediaEngine &engine = player_.engine();
    return engine.MediaState() == MediaEngine::NoFile ? 0.0 : engine.MediaPosition();
}

int PlayerMprisHost::SongCount() const { return player_.playlist().model().Count(); }
bool PlayerMprisHost::RepeatOn() const { return player_.playOrder().Repeat(); }
bool PlayerMprisHost::ShuffleOn() const { return player_.playOrder().Shuffle(); }
int PlayerMprisHost::VolumePosition() const { return player_.volumePosition(); }

// ---- what the desktop asks: the commands the window's buttons and keys run ----

void PlayerMprisHost::PlayButton() { player_.runCommand(WindowCommand::Play); }
void PlayerMprisHost::PauseButton() { player_.runCommand(WindowCommand::Pause); }
void PlayerMprisHost::StopButton() { player_.runCommand(WindowCommand::Stop); }
void PlayerMprisHost::NextButton() { player_.runCommand(WindowCommand::Next); }
void PlayerMprisHost::PreviousButton() { player_.runCommand(WindowCommand::Previous); }
void PlayerMprisHost::SeekTo(double seconds) { player_.SeekTo(seconds); }
void PlayerMprisHost::SetRepeat(bool on) { player_.setCheck(PlayerCheck::cbRepeat, on ? 1 : 0); }
void PlayerMprisHost::SetShuffle(bool on) { player_.setCheck(PlayerCheck::cbShuffle, on ? 1 : 0); }
void PlayerMprisHost::MoveVolume(int position) { player_.moveVolume(position); }

void PlayerMprisHost::OpenFile(const QString &path, std::function<void(bool taken)> done)
{
    // As the command line opens it: added as a drop adds it, then played.
    player_.OpenPaths({path}, true, [done = std::move(done)](int added) { done(added > 0); });
}

void PlayerMprisHost::Raise() { player_.Raise(); }

void PlayerMprisHost::Quit()
{
    // After the reply has gone out: the shut-down saves files and ends the program.
    QMetaObject::invokeMethod(&player_, [player = &player_] { player->runCommand(WindowCommand::Exit); },
                              Qt::QueuedConnection);
}
