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

// Every call and property write below is a command: it goes through the door and runs once the
// window can take it (at once when it is free). The reads above and below are answered at once.

void MprisRootAdaptor::Raise()
{
    service_.Enter([&service = service_] { service.host().Raise(); });
}

void MprisRootAdaptor::Quit()
{
    service_.Enter([&service = service_] { service.host().Quit(); });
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
        service_.Enter([&service = service_, on = *repeat] {
            service.host().SetRepeat(on);
            service.LoopStatusWritten();
        });
    }
}

void MprisPlayerAdaptor::setRate(double rate)
{
    // The player has one speed; a rate of nought is what desktops send for a pause.
    if (rate == 0.0)
        Pause();  // a command through the door
}

bool MprisPlayerAdaptor::Shuffle() const
{
    return service_.host().ShuffleOn();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    service_.Enter([&service = service_, on] { service.host().SetShuffle(on); });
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
        service_.Enter([&service = service_, to = *position] { service.host().MoveVolume(to); });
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
    service_.Enter([&service = service_] { service.host().NextButton(); });
}

void MprisPlayerAdaptor::Previous()
{
    service_.Enter([&service = service_] { service.host().PreviousButton(); });
}

// Each decides on the player's state as it is when the command runs, not when it was asked.

void MprisPlayerAdaptor::Pause()
{
    service_.Enter([&service = service_] {
        // The Pause button also plays when not playing; a desktop's Pause must never start a song.
        if (service.host().PlaybackState() == MprisPlayback::Playing)
            service.host().PauseButton();
    });
}

void MprisPlayerAdaptor::PlayPause()
{
    service_.Enter([&service = service_] {
        // Pausing and resuming are the Pause button's; from a stop it is the Play button that
        // starts the song, as the user would press it.
        if (service.host().PlaybackState() == MprisPlayback::Stopped)
            service.host().PlayButton();
        else
            service.host().PauseButton();
    });
}

void MprisPlayerAdaptor::Stop()
{
    service_.Enter([&service = service_] { service.host().StopButton(); });
}

void MprisPlayerAdaptor::Play()
{
    service_.Enter([&service = service_] {
        // Play resumes a paused song where it is; the Play button would start it over.
        switch (service.host().PlaybackState()) {
        case MprisPlayback::Playing: break;
        case MprisPlayback::Paused: service.host().PauseButton(); break;
        case MprisPlayback::Stopped: service.host().PlayButton(); break;
        }
    });
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    service_.Enter([this, Offset] {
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
    });
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    service_.Enter([this, TrackId, Position] {
        // A request meant for a song that is no longer on is stale and ignored, as is a place
        // outside the song.
        if (!CanSeek() || TrackId != service_.CurrentTrackId())
            return;
        const double target = mpris::Seconds(Position);
        if (Position < 0 || target > service_.host().CurrentSong().lengthSeconds)
            return;
        service_.host().SeekTo(target);
    });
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
    service_.Enter([&service = service_, call, bus, path = *file]() mutable {
        service.host().OpenFile(path, [call, bus, path](bool taken) mutable {
            if (call.type() != QDBusMessage::MethodCallMessage)
                return;
            bus.send(taken ? call.createReply()
                           : call.createErrorReply(QDBusError::NotSupported,
                                                   QStringLiteral("The player does not play this file: %1").arg(path)));
        });
    });
}
