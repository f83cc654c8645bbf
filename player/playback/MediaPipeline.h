#pragma once
// One GStreamer graph of the engine: a playbin that decodes audio only, through the audio chain
// (AudioOutput) into one sink, with its bus linked to the engine (BusLink), its ReplayGain stage
// (StreamGain), and songs following each other without a gap on it through playbin's
// about-to-finish.
//
// The engine owns its pipelines and calls them on its own thread; the callbacks in here run on
// GStreamer's streaming threads and reach the engine only through the bus link.
//
// Songs without a gap: the engine arms the pipeline once a file is open and disarms it before it
// stops the stream, so nothing is taken during a teardown or an open. While armed,
// about-to-finish takes the window's choice (NextSong, if it follows the file open) and hands it
// to playbin; the start of its stream at the output then switches the song, or, should the window
// have chosen otherwise meanwhile, ends the song there and drops the rest unheard.
#include "player/common/EqualizerGains.h"
#include "player/playback/GstSupport.h"
#include "player/playback/NextSong.h"
#include "player/playback/ReplayGain.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PipelineListener;

class MediaPipeline
{
public:
    // A pipeline into sink (taken over) that tells listener what happens; null when an element is
    // missing. silentSink: the sink is the stand-in for an output that would not open.
    static std::unique_ptr<MediaPipeline> create(gstsupport::ElementPtr sink, bool silentSink,
                                                 PipelineListener *listener, ReplayGainMode gainMode);
    // Cuts the link first (so that nothing more reaches the listener), then stops the pipeline,
    // bounded; a pipeline that will not stop is abandoned.
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline &) = delete;
    MediaPipeline &operator=(const MediaPipeline &) = delete;

    bool silentSink() const { return silentSink_; }

    // Opening a file: its URI, and whether the MIDI check has read it and passed it (only then may
    // GStreamer's MIDI parser be plugged for it). Then preroll waits (bounded) for the file to be
    // ready; on failure *error says why (empty: it did not open in time) and *sinkFailed whether
    // it was the sink that refused to start. The wait is a WorkBudget of budgetMs, given up at
    // ceilingMs of wall-clock time whatever the work done.
    // overtaken is asked now and then during the wait: once it says so, the wait ends at once
    // (Overtaken) and the pipeline must be let go (letGo).
    void setUri(const char *uri, bool midiChecked);
    // Opening a station (an http or https address): its tags and buffering are told to the
    // listener, and its network source is bounded (see streamSource in the source). Nothing is
    // waited for: the connection is made once the pipeline is brought up, and its failures come
    // as errors on the bus.
    void setStreamUri(const QByteArray &url, int timeoutSeconds);
    enum class Preroll { Ready, Failed, Overtaken };
    Preroll preroll(int budgetMs, int ceilingMs, const std::function<bool()> &overtaken, QString *error,
                    bool *sinkFailed);
    int audioStreams() const;
    // Whether an element made by that factory is in the graph (mpegaudioparse: an MP3).
    bool holds(const char *factoryName) const;

    std::optional<double> position() const; // seconds; nothing when the pipeline tells none
    std::optional<double> duration() const;
    // Once the stream has handed the output its last sound (playbin tells so with the group's
    // end, when another stream is to follow), where in the file that sound ends: the place the
    // song ends (seconds of the stream, as position() tells them). Nothing before.
    std::optional<double> outputEnd() const;
    // The stream's end has passed into the output since the file opened or was last sought: all
    // that is left to hear is what the output holds.
    bool endPassed() const;

    // Brings the stream up (PAUSED, PLAYING); false when that failed at once.
    bool setState(GstState state);
    // Stops the stream (READY keeps the device, NULL lets go of everything) without waiting on it
    // for ever; false when it did not stop and was abandoned: it must then be let go.
    bool stop(GstState state);
    // Hands the pipeline to the teardown workers without waiting for it (a preroll may still be
    // under way, loading a soundfont, say): it stops and goes whenever that ends. Nothing of it
    // reaches the listener from here on; the pipeline is then only to be destroyed.
    void letGo();
    // A flushing, accurate seek; with settle, then a bounded wait for it to settle so that the next
    // read of the place gives the new one.
    bool seek(double seconds, bool settle = true);
    // Drops whatever is on the bus (what a file left must not be taken for the next one's).
    void flushBus();
    void drainBus();

    void setVolume(int hundredthsDb);
    void setBalance(int hundredthsDb);
    void setGainMode(ReplayGainMode mode);
    void setEqualizer(const EqualizerGains &gains);

    // Songs without a gap (see above). arm: the file open (path, its length or 0 when not known
    // for certain) may be followed, when mayFollow, by the choice kept in next.
    void arm(std::shared_ptr<NextSong> next, const QString &path, double seconds, bool mayFollow);
    void disarm();
    // A choice has been handed to playbin and its stream has not started yet.
    bool followTaken() const;

private:
    struct Streams;
    MediaPipeline() = default;

    gstsupport::ElementPtr playbin_;
    gstsupport::ElementPtr sink_;
    gstsupport::ElementPtr panorama_;
    gstsupport::ElementPtr volume_;
    gstsupport::ElementPtr replayGain_;
    gstsupport::ElementPtr limiter_;
    gstsupport::ElementPtr equalizer_;
    gstsupport::BusPtr bus_;
    std::shared_ptr<Streams> streams_;
    bool silentSink_ = false;
    bool abandoned_ = false; // a state change did not finish: it is the teardown worker's now
};
