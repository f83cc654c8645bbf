/*
 * Keeps the output's rgvolume and rglimiter set to the gain of the song now playing.
 * streamStarted() clears the last song's gains, takeGains() gathers new ones from each tag list,
 * and setMode() and setEqualizerLifts() change how they are used. Each change ends in apply(),
 * which works out both elements' settings afresh from the shared state under the mutex.
 */
#include "player/playback/StreamGain.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <gst/gst.h>
#include <iterator>

namespace {

// rgvolume is given headroom for the whole gain; the limiter keeps what it lifts from clipping.
constexpr double kMaxAppliedDb = 60.0;

} // namespace

StreamGain::StreamGain(GstElement *replayGain, GstElement *limiter) : replayGain_(replayGain), limiter_(limiter)
{
    const std::lock_guard lock(mutex_);
    apply();
}

// The gains are kept even while the mode is Off, so a switch in mid-song takes effect without new
// tags.
void StreamGain::setMode(ReplayGainMode mode)
{
    const std::lock_guard lock(mutex_);
    mode_ = mode;
    apply();
}

void StreamGain::setEqualizerLifts(bool lifts)
{
    const std::lock_guard lock(mutex_);
    equalizerLifts_ = lifts;
    apply();
}

void StreamGain::streamStarted()
{
    const std::lock_guard lock(mutex_);
    gains_ = {};
    apply();
}

// Gains add up over a stream's tag lists: a list without a gain leaves the earlier one standing.
// The reference level counts only for gains in the same list.
GstTagList *StreamGain::takeGains(const GstTagList *tags)
{
    const std::lock_guard lock(mutex_);
    bool taken = false;
    double value = 0.0;
    double level = 0.0;
    std::optional<double> reference;
    if (gst_tag_list_get_double(tags, GST_TAG_REFERENCE_LEVEL, &level))
        reference = level;
    // A value beyond what a real tag holds counts as none (see TaggedGain).
    if (gst_tag_list_get_double(tags, GST_TAG_TRACK_GAIN, &value)) {
        gains_.track = TaggedGain(value, reference);
        taken = true;
    }
    if (gst_tag_list_get_double(tags, GST_TAG_ALBUM_GAIN, &value)) {
        gains_.album = TaggedGain(value, reference);
        taken = true;
    }
    const guint comments = gst_tag_list_get_tag_size(tags, GST_TAG_EXTENDED_COMMENT);
    for (guint i = 0; i < comments; ++i) {
        const gchar *comment = nullptr;
        if (gst_tag_list_peek_string_index(tags, GST_TAG_EXTENDED_COMMENT, i, &comment) && comment) {
            // R128 comments are read after the plain gain tags, so they win where a list has both.
            // Comparing before and after shows whether this comment changed a gain.
            const ReplayGains before = gains_;
            TakeR128Comment(QString::fromUtf8(comment), gains_);
            taken = taken || before.track != gains_.track || before.album != gains_.album;
        }
    }
    const char *names[] = {GST_TAG_TRACK_GAIN, GST_TAG_TRACK_PEAK, GST_TAG_ALBUM_GAIN, GST_TAG_ALBUM_PEAK,
                           GST_TAG_REFERENCE_LEVEL};
    // A peak or reference level alone also calls for a stripped copy, though there is then no new
    // gain to apply.
    bool present = taken;
    for (const char *name : names)
        present = present || gst_tag_list_get_tag_size(tags, name) > 0;
    if (!present)
        return nullptr;
    if (taken)
        apply();
    GstTagList *rest = gst_tag_list_copy(tags);
    for (const char *name : names)
        gst_tag_list_remove_tag(rest, name);
    return rest;
}

void StreamGain::apply()
{
    // With the gain tags stripped, rgvolume finds none and plays at its fallback gain, so that
    // property carries the chosen one: in Track mode with only an album gain of -6 dB, it is set
    // to -6.
    g_object_set(replayGain_, "fallback-gain", std::clamp(ChosenGain(mode_, gains_), -kMaxAppliedDb, kMaxAppliedDb),
                 nullptr);
    g_object_set(limiter_, "enabled", gboolean(mode_ != ReplayGainMode::Off || equalizerLifts_), nullptr);
}
