/*
 * Exposes the player to D-Bus clients as properties and slots. Reads are fixed values or are
 * worked out from the host when asked, so the adaptors hold no state that could go stale. Slots
 * and property setters wrap their work in a closure for the service's Enter, and the closure looks
 * at the player only when it runs. The service builds PropertiesChanged itself, which is why no
 * property here names a notify signal.
 */
#pragma once
// The two interfaces the desktop's media controls talk to, as Qt D-Bus adaptors on the service's
// object: the player as a whole (org.mpris.MediaPlayer2) and its transport
// (org.mpris.MediaPlayer2.Player). They only translate; what each call does is the service's host.
#include "QuenloAppId.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // The service is also the QObject parent: that is how Qt finds the adaptor when the object is
    // registered, and it keeps service_ valid for the adaptor's life.
    explicit MprisRootAdaptor(MprisService &service);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Quenlo"); }
    // The installed desktop entry, by its id without ".desktop".
    QString DesktopEntry() const { return QStringLiteral(QUENLO_APP_ID); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const;

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    MprisService &service_;
};

// Property, slot and signal names go onto the bus as spelled here, so renaming one changes the
// interface clients call.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    explicit MprisPlayerAdaptor(MprisService &service);

    QString PlaybackStatus() const;
    QString LoopStatus() const;
    void setLoopStatus(const QString &status);
    double Rate() const { return 1.0; }
    void setRate(double rate);   // one speed only: MinimumRate = MaximumRate
    bool Shuffle() const;
    void setShuffle(bool on);
    QVariantMap Metadata() const;
    // A linear amplitude, not the slider's decibels: a slider at -2000 reads as 0.1.
    double Volume() const;
    void setVolume(double amplitude);
    qlonglong Position() const;
    double MinimumRate() const { return 1.0; }
    double MaximumRate() const { return 1.0; }
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanPause() const;
    // False while the song's length is unknown; Seek and SetPosition test it again when their
    // command runs.
    bool CanSeek() const;
    bool CanControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The offset is relative, in microseconds, and may be negative. At 170 s of a 180 s song,
    // 5000000 seeks to 175 s, while 15000000 passes the end and moves to the next song.
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

Q_SIGNALS:
    // Emitted by the service's flush, not by the adaptor's own slots.
    void Seeked(qlonglong Position);

private:
    MprisService &service_;
};
