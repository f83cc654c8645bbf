/*
 * Registers the player's object and name on the bus and turns change notices into signals. The
 * notices set flags and start a zero-time timer; flush then compares a fresh snapshot with sent_,
 * sends the difference, and emits Seeked if a jump is pending. A name in name_ means the service
 * is on the bus: Start sets it once a name is granted, Stop clears it, and without it no flush is
 * scheduled.
 */
#include "player/desktop/MprisService.h"

#include "player/desktop/CommandDoor.h"
#include "player/desktop/MprisAdaptors.h"
#include "player/desktop/MprisValues.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLatin1String>

#include <unistd.h>

MprisService::MprisService(MprisHost &host, desktop::CommandDoor &door, QObject *parent)
    : QObject(parent), host_(host), door_(door), bus_(QString()), root_(new MprisRootAdaptor(*this)),
      player_(new MprisPlayerAdaptor(*this))
{
    // A zero-time single shot: every notice of one event (a click opens a file, plays it, moves
    // the list) is answered by one signal once that event is done.
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &MprisService::flush);
}

MprisService::~MprisService()
{
    // Unregisters while the timer, connection and adaptors still exist; after an earlier Stop this
    // does nothing.
    Stop();
}

void MprisService::Stop()
{
    if (name_.isEmpty())
        return;
    flushTimer_.stop();
    bus_.unregisterObject(QLatin1String(kObjectPath));
    bus_.unregisterService(name_);
    name_.clear();
}

bool MprisService::Start(const QDBusConnection &bus)
{
    if (!name_.isEmpty() || !bus.isConnected() || !bus.interface())
        return false;
    QDBusConnection connection(bus);
    // The object goes up before the name, so a client that sees the name appear can already call
    // it.
    if (!connection.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    // Never queued and never taking the name from its owner: another player (or a program that
    // squats on the name) keeps it, and this one takes its own instance name beside it.
    const QString names[] = {QLatin1String(kServiceName),
                             QLatin1String(kServiceName) + QStringLiteral(".instance%1").arg(::getpid())};
    for (const QString &name : names) {
        const auto reply = connection.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                                   QDBusConnectionInterface::DontAllowReplacement);
        // An error reply and a name held by someone else are treated alike: the loop tries the
        // next name.
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            bus_ = connection;
            name_ = name;
            // The starting point for later comparisons: the first flush reports only what has
            // changed since now.
            sent_ = trackedProperties();
            return true;
        }
    }
    // Neither name was granted, so the object is withdrawn and a failed start leaves nothing
    // registered.
    connection.unregisterObject(QLatin1String(kObjectPath));
    return false;
}

void MprisService::Enter(std::function<void()> command)
{
    door_.Enter(std::move(command));
}

void MprisService::PlayerChanged()
{
    // A timer already running is left alone: its flush reads the state afresh and covers this
    // notice too.
    if (!name_.isEmpty() && !flushTimer_.isActive())
        flushTimer_.start();
}

void MprisService::SongShown()
{
    // Reopening the same file still changes the track id, so Metadata differs and is sent, and a
    // SetPosition carrying the former id is ignored.
    ++songSerial_;
    seekPending_ = true;
    PlayerChanged();
}

void MprisService::PositionJumped()
{
    seekPending_ = true;
    PlayerChanged();
}

void MprisService::LoopStatusWritten()
{
    // With repeat already on, writing Track leaves the value at Playlist, equal to the one in
    // sent_; without this flag flush would send nothing.
    loopForced_ = true;
    PlayerChanged();
}

QDBusObjectPath MprisService::CurrentTrackId() const
{
    // Must follow the same rule as Metadata, since SetPosition compares a client's id, taken from
    // there, with this one.
    return host_.CurrentSong().path.isEmpty() ? mpris::NoTrack() : mpris::TrackId(songSerial_);
}

QVariantMap MprisService::Metadata() const
{
    const MprisSong song = host_.CurrentSong();
    return mpris::MetadataFor(song, song.path.isEmpty() ? mpris::NoTrack() : mpris::TrackId(songSerial_));
}

QVariantMap MprisService::trackedProperties() const
{
    // The keys must match the adaptor's property names, as clients receive them unchanged.
    QVariantMap now;
    now.insert(QStringLiteral("PlaybackStatus"), player_->PlaybackStatus());
    now.insert(QStringLiteral("LoopStatus"), player_->LoopStatus());
    now.insert(QStringLiteral("Shuffle"), player_->Shuffle());
    now.insert(QStringLiteral("Metadata"), Metadata());
    now.insert(QStringLiteral("Volume"), player_->Volume());
    now.insert(QStringLiteral("CanGoNext"), player_->CanGoNext());
    now.insert(QStringLiteral("CanGoPrevious"), player_->CanGoPrevious());
    now.insert(QStringLiteral("CanPlay"), player_->CanPlay());
    now.insert(QStringLiteral("CanPause"), player_->CanPause());
    now.insert(QStringLiteral("CanSeek"), player_->CanSeek());
    return now;
}

void MprisService::flush()
{
    if (name_.isEmpty())
        return;
    const QVariantMap now = trackedProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const bool forced = loopForced_ && it.key() == QLatin1String("LoopStatus");
        if (forced || sent_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Replaced even when nothing differs. Shuffle turned on and off again before the flush equals
    // the old snapshot and causes no signal.
    sent_ = now;
    loopForced_ = false;
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kObjectPath),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // The last argument lists properties sent without a value; it is empty because each change
        // carries its value.
        signal << QLatin1String(kPlayerInterface) << changed << QStringList();
        bus_.send(signal);
    }
    // Comes after PropertiesChanged, so a client knows the new track before hearing its position.
    // Several jumps before one flush give a single Seeked with the position as it is now.
    if (seekPending_) {
        seekPending_ = false;
        Q_EMIT player_->Seeked(mpris::Microseconds(host_.PositionSeconds()));
    }
}
