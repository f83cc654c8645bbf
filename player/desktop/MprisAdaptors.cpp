#include "player/desktop/MprisAdaptors.h"

#include "player/common/FileKinds.h"
#include "player/desktop/MprisService.h"
#include "player/desktop/MprisValues.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <algorithm>

// ---- org.mpris.MediaPlayer2 ----

MprisRootAdaptor::MprisRootAdaptor(MprisService &service) : QDBusAbstractAdaptor(&service), service_(service)
{
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const
{
    return file_kinds::MimeTypes();
}

void MprisRootAdaptor::Raise()
{
    service_.host().Raise();
}

void MprisRootAdaptor::Quit()
{
    service_.host().Quit();
}

// ---- org.mpris.MediaPlayer2.Player ----

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService &service) : QDBusAbstractAdaptor(&service), service_(service)
{
}

QString MprisPlayerAdaptor::PlaybackStatus() const
{
    return mpris::PlaybackStatusName(service_.host().PlaybackState());
}

QString MprisPlayerAdaptor::LoopStatus() const
{
    return mpris::LoopStatusFor(service_.host().RepeatOn());
}

void MprisPlayerAdaptor::setLoopStatus(const QString &status)
{
    // A word that is no loop status changes nothing.
    if (const auto repeat = mpris::RepeatFor(status)) {
        service_.host().SetRepeat(*repeat);
        service_.LoopStatusWritten();
    }
}

void MprisPlayerAdaptor::setRate(double rate)
{
    // The player has one speed; a rate of nought is what desktops send for a pause.
    if (rate == 0.0)
        Pause();
}

bool MprisPlayerAdaptor::Shuffle() const
{
    return service_.host().ShuffleOn();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    service_.host().SetShuffle(on);
}

QVariantMap MprisPlayerAdaptor::Metadata() const
{
    return service_.Metadata();
}

double MprisPlayerAdaptor::Volume() const
{
    return mpris::AmplitudeFromVolume(service_.host().VolumePosition());
}

void MprisPlayerAdaptor::setVolume(double amplitude)
{
    if (const auto position = mpris::VolumeFromAmplitude(amplitude))
        service_.host().MoveVolume(*position);
}

qlonglong MprisPlayerAdaptor::Position() const
{
    return mpris::Microseconds(service_.host().PositionSeconds());
}

bool MprisPlayerAdaptor::CanGoNext() const
{
    return service_.host().SongCount() > 0;
}

bool MprisPlayerAdaptor::CanGoPrevious() const
{
    return service_.host().SongCount() > 0;
}

bool MprisPlayerAdaptor::CanPlay() const
{
    return service_.host().SongCount() > 0 || !service_.host().CurrentSong().path.isEmpty();
}

bool MprisPlayerAdaptor::CanPause() const
{
    return CanPlay();
}

bool MprisPlayerAdaptor::CanSeek() const
{
    const MprisSong song = service_.host().CurrentSong();
    return !song.path.isEmpty() && song.lengthSeconds > 0;
}

void MprisPlayerAdaptor::Next()
{
    service_.host().NextButton();
}

void MprisPlayerAdaptor::Previous()
{
    service_.host().PreviousButton();
}

void MprisPlayerAdaptor::Pause()
{
    // The Pause button also plays when not playing; a desktop's Pause must never start a song.
    if (service_.host().PlaybackState() == MprisPlayback::Playing)
        service_.host().PauseButton();
}

void MprisPlayerAdaptor::PlayPause()
{
    // Pausing and resuming are the Pause button's; from a stop it is the Play button that starts
    // the song, as the user would press it.
    if (service_.host().PlaybackState() == MprisPlayback::Stopped)
        service_.host().PlayButton();
    else
        service_.host().PauseButton();
}

void MprisPlayerAdaptor::Stop()
{
    service_.host().StopButton();
}

void MprisPlayerAdaptor::Play()
{
    // Play resumes a paused song where it is; the Play button would start it over.
    switch (service_.host().PlaybackState()) {
    case MprisPlayback::Playing: break;
    case MprisPlayback::Paused: service_.host().PauseButton(); break;
    case MprisPlayback::Stopped: service_.host().PlayButton(); break;
    }
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    if (!CanSeek())
        return;
    MprisHost &host = service_.host();
    const double length = host.CurrentSong().lengthSeconds;
    const double target = host.PositionSeconds() + mpris::Seconds(Offset);
    // Past the end the song is over: on to the next one, by the same rules as at its end.
    if (target > length)
        host.NextButton();
    else
        host.SeekTo(std::max(0.0, target));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // A request meant for a song that is no longer on is stale and ignored, as is a place outside
    // the song.
    if (!CanSeek() || TrackId != service_.CurrentTrackId())
        return;
    const double target = mpris::Seconds(Position);
    if (Position < 0 || target > service_.host().CurrentSong().lengthSeconds)
        return;
    service_.host().SeekTo(target);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    const common::Outcome<QString> file = mpris::LocalFileFromUri(Uri);
    const bool fromBus = service_.calledFromDBus();
    if (!file) {
        if (fromBus)
            service_.sendErrorReply(QDBusError::InvalidArgs, file.message());
        return;
    }
    // The answer waits until the player has taken the file or not (a playlist file loads beside
    // the window's thread); the caller is answered then, from the event loop.
    QDBusMessage call;
    if (fromBus) {
        service_.setDelayedReply(true);
        call = service_.message();
    }
    QDBusConnection bus = fromBus ? service_.connection() : QDBusConnection(QString());
    service_.host().OpenFile(*file, [call, bus, path = *file](bool taken) mutable {
        if (call.type() != QDBusMessage::MethodCallMessage)
            return;
        bus.send(taken ? call.createReply()
                       : call.createErrorReply(QDBusError::NotSupported,
                                               QStringLiteral("The player does not play this file: %1").arg(path)));
    });
}
