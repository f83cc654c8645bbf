#include "player/shell/controller/PlayerController.h"

#include "player/common/StandardError.h"
#include "player/playback/MediaEngine.h"
#include "player/playlist/SongRow.h"
#include "player/settings/PlaylistColumnsSetting.h"
#include "player/settings/PlaylistHeightSetting.h"
#include "player/settings/WindowPlaceSetting.h"
#include "player/settings/SettingsFile.h"
#include "player/shell/controller/Guarded.h"
#include "player/shell/controller/PlayerMprisHost.h"
#include "player/shell/controller/LayoutTable.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// The playlist panel's height in the layout, and the most a kept height or width may ask for
// (more than any screen's 4,000 pixels); the screen's room then holds it within the screen.
const int kLayoutPanel = layout::entry("Picture4").height;
constexpr int kLargestPanel = 60000;

} // namespace

PlayerController::PlayerController(PlayerServices services, PlayerView &view)
    : services_(std::move(services)), view_(view), skin_(*static_cast<SkinHost *>(this)),
      playlist_(*static_cast<PlaylistHost *>(this)),
      transport_(services_.engine, *static_cast<TransportHost *>(this), playlist_.order()),
      status_(services_.engine, *static_cast<TransportHost *>(this), transport_),
      // A station's row is titled by the name it tells while it plays.
      stations_(services_.engine, *static_cast<TransportHost *>(this), playlist_.order(),
                [this](const QString &address, const QString &name) {
                    playlist_.model().UpdateTexts({StationSong(address, name)});
                }),
      playlistFore_(static_cast<qint32>(0x80000008)), // the system's window text
      playlistBack_(static_cast<qint32>(0x80000005)), // the system's window
      otherFore_(0xFFFFFF), windowBack_(0), door_([this] { return Busy(); }, [this] { return AwaitsUser(); })
{
    // What waited at the door for a walk goes in once the walk is over.
    playlist_.setWalksEnded([this] { door_.Knock(); });
    // Said on standard error, as the player's other notices about its surroundings are: a box
    // would hold every start on a machine without sound, and the songs play on all the same.
    connect(&transport_, &Transport::NoSoundOutput, this, [](const QString &reason) {
        common::ReportLine(QStringLiteral("quenlo: there is no sound output (%1); songs play on silently").arg(reason));
    });
    // Repeat and Shuffle are the play order's: the boxes show them, whoever set them.
    connect(&playlist_.order(), &PlayOrder::Changed, this, [this] {
        view_.setCheckState(PlayerCheck::cbRepeat, playlist_.order().RepeatState());
        view_.setCheckState(PlayerCheck::cbShuffle, playlist_.order().ShuffleState());
        Q_EMIT ControlsChanged();
    });
    // A row's texts read again (the tag editor, "Prefer ID3v2 tags", Refresh) reach the song label
    // and the caption too.
    connect(&playlist_.model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (from.column() <= PlaylistModel::ArtistColumn && to.column() >= PlaylistModel::TitleColumn
                    && (roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    transport_.RowTextsChanged();
            });
    // The length the engine learns of the song it opened is the list's length of that file.
    connect(&services_.engine, &MediaEngine::MediaDurationChanged, this, [this] {
        const QString path = services_.engine.MediaFile();
        const double seconds = services_.engine.MediaDuration();
        if (!path.isEmpty() && seconds > 0)
            playlist_.model().setPlayedLength(path, qint64(std::llround(seconds * 1000.0)));
    });
}

PlayerController::~PlayerController() = default;

// ---- start-up and shut-down ----

common::Outcome<> PlayerController::Form_Load()
{
    // Before start-up loads the last playlist, whose rows the options shape.
    state_.options = WithStoredOptions(state_.options, registryStore());
    applyOptions(std::nullopt);
    // An equalizer left off or flat asks nothing of the engine.
    if (const EqualizerGains gains = ReadEqualizer(registryStore()).gains(); gains != EqualizerGains{})
        services_.engine.setMediaEqualizer(gains);
    if (const common::Outcome<> started = lifecycle::startup(services_.engine, state_, *this); !started)
        return started;
    // The window's width, the playlist's height and the window's place as the user left them (the
    // layout's, and the screen's middle, when none were kept), held within the screen.
    growWindow(float(ReadWindowWidth(registryStore(), layout::kWindowWidth, kLargestPanel) - layout::kWindowWidth),
               float(ReadPlaylistHeight(registryStore(), kLayoutPanel, kLargestPanel) - kLayoutPanel),
               view_.screenRoom());
    view_.placeWindow(ReadWindowPlace(registryStore()));
    if (!mpris_)
        mpris_ = std::make_unique<PlayerMprisHost>(*this);
    // What came from outside meanwhile runs from the event loop, once the window is up.
    loaded_ = true;
    door_.Open();
    return common::Done;
}

void PlayerController::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Q_EMIT Unloading();
    // A closed player answers no more desktop controls, nor anything else from outside.
    door_.Close();
    if (mpris_)
        mpris_->LeaveBus();
    // An open options dialog closes first, so what the user set in it is saved too.
    view_.windowUnloading();
    keepOnEnd();
}

bool PlayerController::MayClose()
{
    // Once the door's end runs (its walk is over, or a box waits for the user) the window closes.
    if (unloaded_ || !door_.open() || !playlist_.Walking())
        return true;
    playlist_.Hurry();
    door_.End([this] { view_.closeWindow(); });
    return false;
}

void PlayerController::keepOnEnd() noexcept
{
    WritePlaylistHeight(registryStore(), kLayoutPanel + int(std::lround(geometry_.playlistGrowth())));
    WriteWindowWidth(registryStore(), int(std::lround(geometry_.width())));
    if (const std::optional<QPoint> place = view_.windowPlace())
        WriteWindowPlace(registryStore(), *place);
    keptOnShutDown_ = lifecycle::shutdown(state_, *this);
}

void PlayerController::DisplayLost() noexcept
{
    if (!loaded_ || unloaded_)
        return;
    unloaded_ = true;
    // Nobody is left to click a box away: as after an end signal, messages go to standard error,
    // and what was accepted meanwhile is kept whole.
    endSignalled_ = true;
    playlist_.Hurry();
    door_.Close();
    keepOnEnd();
    common::ReportLine(keptOnShutDown_ ? QStringLiteral("quenlo: the display's connection broke; the playlist and settings were kept")
                                       : QStringLiteral("quenlo: the display's connection broke; not everything could be kept"));
}

QString PlayerController::desktopBusName() const
{
    return mpris_ ? mpris_->BusName() : QString();
}

void PlayerController::guarded(const std::function<void()> &handler) noexcept
{
    runGuarded(handler, [this](const QString &text) { showMessage(text); });
}

void PlayerController::showMessage(const QString &text)
{
    if (endSignalled_) {
        common::ReportLine(QStringLiteral("quenlo: %1").arg(text));
        return;
    }
    if (services_.showMessage) {
        services_.showMessage(text);
        return;
    }
    view_.showMessageBox(text);
}

void PlayerController::EndSignalled()
{
    endSignalled_ = true;
    // The shut-down waits for the adds under way: what was accepted is kept whole.
    playlist_.Hurry();
    // While the player runs, the door's end closes the window over whatever is open (an open
    // options dialog is taken, as Exit takes it); before and after, nothing else would close it.
    if (!loaded_ || unloaded_)
        view_.cancelDialogs();
}

// ---- commands ----

void PlayerController::runCommand(WindowCommand command)
{
    switch (command) {
    case WindowCommand::None: return;
    case WindowCommand::Previous: guarded([&] { transport_.imgPrev_Click(); }); return;
    case WindowCommand::Play: guarded([&] { transport_.imgPlay_Click(); }); return;
    case WindowCommand::Pause: guarded([&] { transport_.imgPause_Click(); }); return;
    case WindowCommand::Stop: guarded([&] { transport_.imgStop_Click(); }); return;
    case WindowCommand::Next: guarded([&] { transport_.imgNext_Click(); }); return;
    case WindowCommand::Open: guarded([&] { playlist_.OpenCommand(); }); return;
    case WindowCommand::Save: guarded([&] { playlist_.SaveCommand(); }); return;
    case WindowCommand::Exit: view_.closeWindow(); return;
    }
}

void PlayerController::Command2_Click()
{
    guarded([&] { lifecycle::loadSettingsAndSkin(*this); });
    // With ID3v2 tags preferred, the rows are read again too (a tag changed by another program
    // shows); without, Refresh leaves the playlist as it is.
    if (playlist_.PreferId3v2())
        guarded([&] { playlist_.RereadTexts(); });
}

void PlayerController::OpenPaths(const QStringList &paths, bool play, std::function<void(int added)> then)
{
    const int before = playlist_.model().Count();
    // In order, as one drop takes them: a song added, a folder walked, a playlist file loaded as
    // Open loads it; one progress box and one message for the lot. Named on purpose, a song of any
    // type the player plays goes in, whatever "Play FLAC, Ogg, Opus and M4A files" says. The rest
    // goes on once they are in.
    playlist_.NamedPaths(paths, [this, before, play, then = std::move(then)] {
        const int added = playlist_.model().Count() - before;
        if (play && added > 0)
            guarded([&] { PlaySong(int16_t(before + 1)); });
        if (then)
            then(added);
    });
}

void PlayerController::SeekTo(double seconds)
{
    guarded([&] {
        transport_.SeekTo(seconds);
        // A value set by the program never seeks.
        setSeekValue(float(seconds));
    });
}

void PlayerController::SeekBy(double seconds)
{
    guarded([&] { transport_.SeekBy(seconds); });
}

void PlayerController::Raise()
{
    view_.raiseWindow();
}

bool PlayerController::Busy() const
{
    return AwaitsUser() || sliding_ || playlist_.Walking();
}

bool PlayerController::AwaitsUser() const
{
    // While an add gathers its rows, the box up is its progress, which ends by itself.
    return view_.dialogOpen() && !playlist_.Gathering();
}

// ---- the views ----

void PlayerController::TogglePlaylist()
{
    if (sliding_)
        return;
    sliding_ = true;
    const bool showing = playlistHidden_;
    const auto direction = showing ? WindowGeometry::Slide::Show : WindowGeometry::Slide::Hide;
    view_.beginSlide(showing);
    for (int i = 0; i < WindowGeometry::kSlideSteps; ++i) {
        geometry_.slideStep(direction, view_.panelHeight(SkinControl::Picture4));
        view_.placeMovingParts(geometry_);
        view_.paintSlideStep();
    }
    playlistHidden_ = !showing;
    view_.endSlide(showing);
    sliding_ = false;
}

bool PlayerController::canResizeHeight() const
{
    return !sliding_ && !compact_ && !playlistHidden_;
}

void PlayerController::ResizeWindow(float widthTwips, float heightTwips)
{
    if (!canResizeWidth())
        return;
    const float heightGrowth = canResizeHeight() ? heightTwips - geometry_.smallestFullHeight()
                                                 : geometry_.playlistGrowth();
    growWindow(widthTwips - float(layout::kWindowWidth), heightGrowth, view_.screenRoom());
}

void PlayerController::growWindow(float widthGrowth, float heightGrowth, QSizeF room)
{
    const float largest = float(kLargestPanel - kLayoutPanel);
    geometry_.widen(std::min({widthGrowth, largest, float(room.width()) - float(layout::kWindowWidth)}));
    // Only the full view with the playlist shown has the playlist's height as its own; elsewhere
    // the growth stays as it is and the room is not the bottom edge's to fill.
    if (canResizeHeight())
        geometry_.growPlaylist(std::min({heightGrowth, largest, float(room.height()) - geometry_.smallestFullHeight()}));
    view_.setWidthGrowth(geometry_.widthGrowth());
    view_.setPlaylistGrowth(geometry_.playlistGrowth());
    view_.placeMovingParts(geometry_);
}

void PlayerController::ToggleCompact()
{
    compact_ = !compact_;
    if (compact_)
        geometry_.toCompact(view_.panelHeight(SkinControl::Picture3));
    else
        geometry_.toFull(view_.panelHeight(SkinControl::Picture2));
    view_.setCompactChecked(compact_);
    view_.placeMovingParts(geometry_);
}

// ---- the volume and the balance ----

bool PlayerController::keepSlider(PlayerSlider slider, int &kept, int position)
{
    const SliderRange range = sliderRange(slider);
    position = std::clamp(position, range.min, range.max);
    const bool changed = position != kept;
    kept = position;
    view_.setSliderValue(slider, position);
    return changed;
}

void PlayerController::moveVolume(int position)
{
    const bool changed = keepSlider(PlayerSlider::Slider1, volume_, position);
    transport_.Slider1_Scroll(volume_);
    if (changed)
        Q_EMIT ControlsChanged();
}

void PlayerController::moveBalance(int position)
{
    keepSlider(PlayerSlider::Slider2, balance_, position);
    transport_.Slider2_Scroll(balance_);
}

// The settings file's values are shown; the engine goes on at the volume it has.
void PlayerController::setVolumePosition(int position)
{
    if (keepSlider(PlayerSlider::Slider1, volume_, position))
        Q_EMIT ControlsChanged();
}

void PlayerController::setBalancePosition(int position) { keepSlider(PlayerSlider::Slider2, balance_, position); }

// ---- the options ----

void PlayerController::setOptions(const PlayerOptions &options)
{
    const PlayerOptions before = state_.options;
    state_.options = options;
    StoreChangedOptions(registryStore(), before, options);
    applyOptions(before);
}

void PlayerController::applyOptions(const std::optional<PlayerOptions> &before)
{
    const PlayerOptions &now = state_.options;
    const auto changed = [&](auto field) { return !before || (*before).*field != now.*field; };
    // Walks, drops and loads from now on follow it; rows already made stay.
    if (changed(&PlayerOptions::moreFormats))
        playlist_.setMoreFormats(now.moreFormats);
    // The song playing is followed as the option now says, and takes its gain at once.
    if (changed(&PlayerOptions::gapless))
        transport_.setGapless(now.gapless);
    if (changed(&PlayerOptions::replayGain))
        services_.engine.setMediaReplayGain(now.replayGain);
    // Songs added from now on are read with it, and the rows listed already are read again.
    if (changed(&PlayerOptions::preferId3v2)) {
        playlist_.setPreferId3v2(now.preferId3v2);
        if (before)
            playlist_.RereadTexts();
    }
}

void PlayerController::setFormTitleAndCaption(const QString &text)
{
    state_.sFormTitle = text;
    view_.setCaption(text);
}

// ---- what else the user's store keeps ----

EqualizerSetting PlayerController::equalizer() const { return ReadEqualizer(registryStore()); }
void PlayerController::keepEqualizer(const EqualizerSetting &setting) { WriteEqualizer(registryStore(), setting); }

void PlayerController::applyEqualizer(const EqualizerGains &gains)
{
    if (gains != services_.engine.MediaEqualizer())
        services_.engine.setMediaEqualizer(gains);
}

int PlayerController::playlistColumns(int known) const { return ReadPlaylistColumns(registryStore(), known); }

void PlayerController::choosePlaylistColumns(int shown) { WritePlaylistColumns(registryStore(), shown); }

// ---- SkinHost ----

void PlayerController::setPicture(SkinControl control, const QPixmap &picture) { view_.setPicture(control, picture); }
common::Outcome<> PlayerController::setKnobBitmap(const QString &path) { return view_.setKnobBitmap(path); }

// ---- SettingsHost ----

int PlayerController::repeatState() const { return playlist_.order().RepeatState(); }
void PlayerController::setRepeatState(int state) { setCheck(PlayerCheck::cbRepeat, state); }
int PlayerController::shuffleState() const { return playlist_.order().ShuffleState(); }
void PlayerController::setShuffleState(int state) { setCheck(PlayerCheck::cbShuffle, state); }

void PlayerController::setCheck(PlayerCheck box, int state)
{
    if (box == PlayerCheck::cbRepeat)
        playlist_.order().setRepeatState(state);
    else
        playlist_.order().setShuffleState(state);
}

// ---- TransportHost ----

int PlayerController::SongCount() const { return playlist_.model().Count(); }
int PlayerController::SelectedSong() const { return view_.SelectedSong(); }
QString PlayerController::SongTitle(int row) const { return playlist_.model().Title(row); }
QString PlayerController::SongArtist(int row) const { return playlist_.model().Artist(row); }
QString PlayerController::SongPath(int row) const { return playlist_.model().Path(row); }

void PlayerController::setSongUnplayable(int row, const QString &reason)
{
    playlist_.model().setSongUnplayable(row, reason);
}

void PlayerController::selectAndShowSong(int row) { view_.selectAndShowSong(row); }
void PlayerController::setSongLabel(const QString &text) { view_.setSongLabel(text); }
void PlayerController::setStatusLabel(const QString &text) { view_.setStatusLabel(text); }
void PlayerController::setCaption(const QString &text) { view_.setCaption(text); }
void PlayerController::setSeekMax(int32_t max) { view_.setSeekMax(max); }
void PlayerController::setSeekMin(int32_t min) { view_.setSeekMin(min); }
void PlayerController::setSeekValue(float value) { view_.setSeekValue(value); }
int32_t PlayerController::SeekPercent() const { return view_.SeekPercent(); }

void PlayerController::setStatePicture(StateButton button, int imageIndex)
{
    // A picture that failed to load leaves the button as it is; the skin already said why.
    if (skin_.ImageList1().has(imageIndex))
        view_.setStatePicture(button, skin_.ImageList1().picture(imageIndex));
}

// ---- PlaylistHost ----

void PlayerController::ShowCurrentSong(int16_t index) { transport_.ShowCurrentSong(index); }
void PlayerController::PlaySong(int16_t index) { transport_.PlaySong(index); }
QStringList PlayerController::OpenFileNames(const QString &filter) { return view_.OpenFileNames(filter, dialogFolders_); }
QString PlayerController::SaveFileName(const QString &filter) { return view_.SaveFileName(filter, dialogFolders_); }
bool PlayerController::AskYesNo(const QString &title, const QString &text) { return view_.AskYesNo(title, text); }

std::unique_ptr<PlaylistProgress> PlayerController::StartProgress(const QString &label)
{
    return view_.StartProgress(label);
}

void PlayerController::ShowPlaylistMenu(const QPoint &globalPos) { view_.ShowPlaylistMenu(globalPos); }

// ---- the steps of start-up and shut-down ----

RegistryStore PlayerController::registryStore() const
{
    return services_.storeFolder.isEmpty() ? RegistryStore() : RegistryStore(services_.storeFolder);
}

common::Outcome<QString> PlayerController::RegistryQuery(const QString &valueName, const QString &prompt)
{
    const RegistryStore store = registryStore();
    // Once an end signal came no prompt is shown, and the answer of one it closed is not stored:
    // the start-up ends there.
    const RegistryPromptFunction &ask = services_.askFolder;
    return ::RegistryQuery(valueName, prompt, store,
                           [this, ask](const QString &question, const QString &title) -> common::Outcome<QString> {
                               if (!endSignalled_) {
                                   common::Outcome<QString> answer = ask ? ask(question, title) : common::Outcome<QString>(QString());
                                   if (!endSignalled_)
                                       return answer;
                               }
                               return common::Failure{QStringLiteral("was not answered: the player was asked to end")};
                           });
}

common::Outcome<> PlayerController::LoadINIFile()
{
    return ::LoadINIFile(*static_cast<SettingsHost *>(this), state_.sImagePath);
}
common::Outcome<> PlayerController::LoadImages() { return skin_.LoadImages(state_.sImagePath); }
common::Outcome<> PlayerController::SetPictures() { return skin_.SetPictures(); }
common::Outcome<> PlayerController::LoadPlaylist(const QString &path) { return playlist_.RestorePlaylist(path); }
common::Outcome<> PlayerController::SavePlaylist(const QString &path) { return playlist_.SavePlaylist(path); }

common::Outcome<> PlayerController::SaveINIFile()
{
    return ::SaveINIFile(*static_cast<SettingsHost *>(this), state_.sImagePath);
}

