// The engine's hand-over to the song that follows without a gap: the follower taken, reached,
// started or withdrawn, and the end of a song whose follower broke. Apart from opening and
// transport because it runs on the pipeline's own word that the stream moved on.
#include "player/playback/GstMediaEngine.h"

#include "player/common/FileKinds.h"
#include "player/playback/AudioOutput.h"
#include "player/playback/MediaPipeline.h"
#include "player/playback/MidiStreamProbe.h"
#include "player/playback/Mp3LengthScan.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The end of a song whose follower broke: the place within this of its length, or of the end of
// the last sound handed to the output.
constexpr double kEndSlack = 0.03;

} // namespace

bool GstMediaEngine::followTaken() const
{
    return pipeline_ && pipeline_->followTaken();
}

void GstMediaEngine::followReached(bool started, const NextSong::Choice &choice)
{
    // Called on a streaming thread.
    const unsigned generation = generation_.load();
    QMetaObject::invokeMethod(
        this,
        [this, started, choice, generation] {
            if (generation != generation_.load() || !pipeline_)
                return;
            if (started)
                followStarted(choice);
            else
                followWithdrawn();
        },
        Qt::QueuedConnection);
}

void GstMediaEngine::followStarted(const NextSong::Choice &choice)
{
    // The file before has played to its last sample; from here on the place is the new file's.
    file_ = choice.path;
    ++opens_;
    error_.clear();
    // The output may still tell the place in the file before for a moment: until it tells a
    // place before that one, the new file is at its start.
    song_ = Song{};
    song_.clock = PositionClock::afterFollow(pipeline_->position());
    if (const auto duration = pipeline_->duration())
        song_.duration = *duration;
    else if (file_kinds::KindOf(choice.path) == file_kinds::Kind::Mp3)
        scanLength(choice.path, QFileInfo(choice.path).size());
    if (!(song_.duration > 0.0))
        song_.durationExact = false; // learnt as it plays, or at its end
    arm();
    runClock();
    Q_EMIT MediaNextStarted(choice.serial);
}

void GstMediaEngine::followWithdrawn()
{
    // The window chose otherwise after the choice had been handed on: the song that was playing
    // has ended here, as at the end of its stream, and the window's own rule goes on from there.
    // What playbin went on with is dropped unheard.
    endPastTheStream();
}

void GstMediaEngine::watchBrokenFollow(std::optional<double> place)
{
    // playbin waits at the end of the song for a stream that will never come, and tells no end:
    // the end is where the place reaches the song's length, or, once the stream has handed the
    // output its last sound, the end of that sound. Never a time the place stood still: a busy
    // machine holds the sound up as long as it likes, and the song would be cut.
    if (!place)
        return;
    const std::optional<double> end = pipeline_->outputEnd();
    const bool atLength = song_.durationExact && *place >= song_.duration - kEndSlack;
    if (!atLength && !(end && *place >= *end - kEndSlack))
        return;
    if (!song_.durationExact)
        learnDuration(opens_, *place, true);
    endPastTheStream();
}

void GstMediaEngine::endPastTheStream()
{
    // The song has ended, though its stream has not: the file is opened afresh should it be played
    // or sought again.
    song_.reopenFirst = true;
    song_.atEnd = true;
    song_.clock.setPlace(song_.duration);
    pipeline_->setState(GST_STATE_PAUSED);
    setState(Stopped);
}
