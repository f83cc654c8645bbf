#pragma once
// The player's media engine: one file at a time, opened without playing, then steered. The window
// and the transport talk only to this interface; the program uses the GStreamer engine on a thread
// of its own behind EngineProxy, the tests of the transport and the status display a scripted fake.
#include "player/common/EqualizerGains.h"
#include "player/common/PlayStates.h"
#include "player/playback/NextSong.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What an internet radio station tells while it plays; all empty for a file. Texts come from the
// network and are tidied (no control characters, bounded length) before they get here.
struct StreamNews
{
    QString station;     // the station's name (icy-name), once it has told one
    QString title;       // the song on now (ICY StreamTitle, or the title tag of an Ogg stream)
    QString artist;      // its artist, where the stream tells one apart (an Ogg stream's tag)
    int buffering = -1;  // percent of the buffer filled while sound waits for it; -1: not waiting
    QString notice;      // a reconnect under way, in words for the status
    bool operator==(const StreamNews &) const = default;
};

// The play states (Stopped, Paused, Playing, NoFile) are PlayStates'.
class MediaEngine : public QObject, public PlayStates
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaEngine() override = default;

    // Setting opens the file without starting it. What the open found (the length, the state, the
    // error) is known once the engine has answered it: from MediaOpened on, and in every step
    // whenSettled runs after it. Until then the reads give the file asked for, no length, no place
    // and no error, and the state before. (An engine that works on the caller's thread has
    // answered when the call returns.) Reading gives the path last set, empty when none.
    virtual void setMediaFile(const QString &path) = 0;
    virtual QString MediaFile() const = 0;

    // Why the file last set did not open, or why it stopped playing, in words for the user (the
    // media library's own message where it gave one). Empty while the file is open and fine.
    virtual QString MediaError() const = 0;

    // Why no sound is heard although files play (no sound server, no device), in the media
    // library's words; empty while the sound goes out. Such an engine plays on in real time, silently.
    virtual QString MediaOutputProblem() const { return {}; }

    // What the station open tells (see StreamNews); nothing for a file.
    virtual StreamNews MediaStream() const { return {}; }

    virtual double MediaDuration() const = 0;              // seconds; 0 when no file is open (and for a station)
    virtual double MediaPosition() const = 0;              // seconds; 0 when no file is open
    virtual void setMediaPosition(double seconds) = 0;
    virtual int MediaState() const = 0;                    // one of State

    virtual void MediaPlay() = 0;                          // start, or resume when paused
    virtual void MediaPause() = 0;
    virtual void MediaStop() = 0;

    // Hundredths of a decibel: 0 is full level, -3000 is 30 dB down.
    virtual void setMediaVolume(int hundredthsDb) = 0;
    virtual int MediaVolume() const = 0;
    // Hundredths of a decibel of attenuation: positive values attenuate the left channel, negative
    // values the right one; 0 leaves both.
    virtual void setMediaBalance(int hundredthsDb) = 0;
    virtual int MediaBalance() const = 0;

    // Carries out step once the engine has answered every command given before (and has started),
    // so that the step acts on the state those commands left: at once when it has (as an engine
    // that works on the caller's thread always has), else in turn after the steps already waiting.
    // The clicks of the transport and the status timer's ticks go through here, each once: a step
    // never asks for another. A step still waiting when context is destroyed is dropped.
    virtual void whenSettled(const QObject &context, std::function<void()> step)
    {
        (void)context;
        step();
    }

    // ReplayGain: 0 off, 1 by the track's gain, 2 by the album's (see ReplayGain.h). It acts on the
    // song playing at once. An engine that cannot apply it keeps the value and plays as it is.
    virtual void setMediaReplayGain(int mode) { replayGain_ = mode; }
    virtual int MediaReplayGain() const { return replayGain_; }

    // The equalizer's gains (all zero: the sound as it is). It acts on the song playing at once,
    // without a click. An engine that cannot apply them keeps them and plays as it is.
    virtual void setMediaEqualizer(const EqualizerGains &gains) { equalizer_ = gains; }
    virtual EqualizerGains MediaEqualizer() const { return equalizer_; }

    // Songs without a gap: the file to go on with when the file `after` (the one open) plays to
    // its end, or none (an empty path: the stream ends and the engine stops). It takes effect at
    // once, with no command: the engine reads it only when its stream nears its end, and an engine
    // that cannot follow one file with another ignores it. Returns the choice's serial, which the
    // notice of its start carries.
    std::uint64_t setMediaNext(const QString &after, const QString &path) { return next_->set(after, path); }
    NextSong::Choice MediaNext() const { return next_->get(); }
    // The proxy of an engine on another thread hands the engine its own value, so that what the
    // window sets is what the engine reads (before the engine opens anything).
    void shareMediaNext(std::shared_ptr<NextSong> next) { next_ = std::move(next); }
    const std::shared_ptr<NextSong> &mediaNextValue() const { return next_; }

    // A command the window has just been given (Stop, Next, Previous, a double click, Exit) makes
    // an open still in flight moot: the engine gives that open up at once rather than letting the
    // command wait for it, and the file then counts as not opened, with no error. Called on the
    // window's thread; true when an open was in flight (an engine on the caller's thread has none).
    virtual bool overtakeOpen() { return false; }
    // The count such commands raise, read by the engine while it opens a file (on its own thread);
    // the proxy hands the engine its own value, as it does the next song's.
    void shareOvertakes(std::shared_ptr<std::atomic<unsigned>> overtakes) { overtakes_ = std::move(overtakes); }
    const std::shared_ptr<std::atomic<unsigned>> &overtakesValue() const { return overtakes_; }
    // setMediaFile for an open asked for earlier, when the count stood at overtakesThen: a command
    // that raised it since, even before this open started (while the engine's thread was still
    // busy), makes it moot just the same. The proxy opens this way.
    void setMediaFileAsked(const QString &path, unsigned overtakesThen)
    {
        askedAt_ = overtakesThen;
        setMediaFile(path);
        askedAt_.reset();
    }
    // The count an open in hand compares with: when it was asked for, else now.
    unsigned overtakesWhenAsked() const { return askedAt_ ? *askedAt_ : overtakes_->load(); }

Q_SIGNALS:
    // Raised on the thread the engine lives on whenever MediaState changes; the two values are the old and new state
    // (handlers read MediaState themselves).
    void MediaStateChanged(int oldState, int newState);
    // Raised on the thread the engine lives on when the length of the open file changed after the open (a length
    // first estimated, then learnt); handlers read MediaDuration.
    void MediaDurationChanged();
    // Raised on the thread the engine lives on when an open given to setMediaFile has been carried
    // out (by an engine on the caller's thread, before setMediaFile returns); handlers read
    // MediaState, MediaError and MediaDuration.
    void MediaOpened();
    // Raised on the window's thread by an engine that answers after its calls return (the proxy of
    // one on a thread of its own) when it has answered every command given to it so far, before
    // the steps that waited for that run. Handlers only show what the engine's reads now give; they
    // give no command. An engine on the caller's thread has answered each call as it returns and
    // never raises it.
    void MediaAnswered();
    // Raised on the thread the engine lives on when the stream of the file chosen by setMediaNext
    // has started, the file before having played to its end: MediaFile is that file now, the place
    // runs from its start. `serial` is the choice's.
    void MediaNextStarted(std::uint64_t serial);
    // Raised on the thread the engine lives on when what the station tells (MediaStream) changed.
    void MediaStreamChanged();

private:
    std::shared_ptr<NextSong> next_ = std::make_shared<NextSong>();
    std::shared_ptr<std::atomic<unsigned>> overtakes_ = std::make_shared<std::atomic<unsigned>>(0);
    std::optional<unsigned> askedAt_;
    int replayGain_ = 0;
    EqualizerGains equalizer_;
};
