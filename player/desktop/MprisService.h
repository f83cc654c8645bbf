#pragma once
// The player on the session bus for the desktop's media keys, panels and lock screen (MPRIS2):
// one object with the two adaptors, its bus name, and the change signals. It is driven by the
// player's own change notices, never by polling: each notice marks the properties stale, and once
// the current event has been handled one PropertiesChanged goes out with only the values that
// differ from those last sent. The running position is never sent; a jump of it is (Seeked).
#include "player/desktop/MprisHost.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace desktop {
class CommandDoor;
}
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// The object the bus delivers calls to; its call context lets an adaptor answer with an error.
class MprisService : public QObject, public QDBusContext
{
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.quenlo";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    // The host and the door must outlive the service. What the desktop asks (every method call
    // and property write) goes through the door; what it reads is answered at once.
    MprisService(MprisHost &host, desktop::CommandDoor &door, QObject *parent = nullptr);
    ~MprisService() override;

    // Puts the player on the bus under kServiceName, or, when another program holds that name,
    // under kServiceName.instance<pid>, as desktops expect of a second player. False, and nothing
    // said, when there is no bus or it would not take the object or a name: the player then runs
    // without desktop controls.
    bool Start(const QDBusConnection &bus);
    // Leaves the bus (the player is shutting down); the notices then do nothing.
    void Stop();
    // The bus name owned; empty while not on the bus.
    QString BusName() const { return name_; }

    // --- the player's change notices ---
    // Anything shown may have changed: the play state, the current song's texts, the Repeat and
    // Shuffle boxes, the volume slider, the playlist's length.
    void PlayerChanged();
    // A song was opened (also the same one again): it gets a new track id, and its position starts
    // afresh.
    void SongShown();
    // The position was set rather than run on: a seek, a stop.
    void PositionJumped();

    // --- for the adaptors ---
    // Runs a command of the desktop's through the door: in order, once the window can take it.
    void Enter(std::function<void()> command);
    MprisHost &host() { return host_; }
    const MprisHost &host() const { return host_; }
    QDBusObjectPath CurrentTrackId() const;
    QVariantMap Metadata() const;
    // A written loop status is read back at once, even when the box was already on: a client that
    // wrote Track learns that it got Playlist.
    void LoopStatusWritten();

private:
    // The player properties that PropertiesChanged reports, as they are now.
    QVariantMap trackedProperties() const;
    void flush();

    MprisHost &host_;
    desktop::CommandDoor &door_;
    QDBusConnection bus_;
    QString name_;
    quint64 songSerial_ = 1;
    QVariantMap sent_;
    bool seekPending_ = false;
    bool loopForced_ = false;
    QTimer flushTimer_;
    MprisRootAdaptor *root_ = nullptr;
    MprisPlayerAdaptor *player_ = nullptr;
};
