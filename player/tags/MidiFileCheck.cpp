#include "player/tags/MidiFileCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Bytes = std::span<const unsigned char>;

bool hasTag(Bytes bytes, std::size_t at, const char *tag)
{
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

std::uint32_t be32(Bytes b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::uint32_t le32(Bytes b, std::size_t at)
{
    return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 | b[at];
}

unsigned be16(Bytes b, std::size_t at)
{
    return unsigned(b[at]) << 8 | b[at + 1];
}

MidiFileVerdict refuse(std::string reason)
{
    return {false, std::move(reason)};
}

// A change of tempo: from `tick` on, a quarter note lasts `microseconds`.
struct TempoChange
{
    std::uint64_t tick;
    std::uint32_t microseconds;
};

// One event as read: its tick, its status (also when the track ran on the one before), and the
// bytes after the status (data bytes; a meta event's type, length and data; a system exclusive
// message's length and data).
using EventVisitor = std::function<void(std::uint64_t tick, unsigned char status, Bytes body)>;

// Reads one track's events, each a delta time and a message, to the end of the chunk.
class TrackReader
{
public:
    // The track's tempo changes are added to `tempos`; each event read is handed to `visit`, if given.
    TrackReader(Bytes track, unsigned number, std::vector<TempoChange> &tempos, EventVisitor visit = {})
        : track_(track), number_(number), tempos_(tempos), visit_(std::move(visit))
    {
    }

    std::optional<std::string> check()
    {
        while (at_ < track_.size()) {
            start_ = at_;
            const auto delta = number();
            if (!delta)
                return fault("a delta time that is cut off or longer than four bytes");
            if (at_ >= track_.size())
                return fault("a delta time with no event after it");
            // At most 2^28 ticks an event, and a track of at most 2^32 bytes: no overflow.
            tick_ += *delta;
            if (auto problem = event())
                return problem;
            if (visit_)
                visit_(tick_, status_, track_.subspan(body_, at_ - body_));
        }
        return std::nullopt;
    }

    // The tick of the track's last event.
    std::uint64_t endTick() const { return tick_; }

private:
    std::string fault(const std::string &what) const
    {
        return "track " + std::to_string(number_) + " has " + what + " (at byte " + std::to_string(start_) + ")";
    }

    // A variable-length quantity: seven bits a byte, at most four bytes, all within the track.
    std::optional<std::uint32_t> number()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_ >= track_.size())
                return std::nullopt;
            const unsigned char b = track_[at_++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        return std::nullopt;
    }

    bool dataBytes(std::size_t count)
    {
        if (track_.size() - at_ < count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (track_[at_ + i] & 0x80)
                return false;
        at_ += count;
        return true;
    }

    std::optional<std::string> event()
    {
        const unsigned char first = track_[at_];
        unsigned char status = first;
        if (first & 0x80) {
            ++at_;
        } else {
            // Running status: the data bytes of another message of the last channel status. After
            // a system exclusive message GStreamer's parser would take them for more of it.
            if (running_ == 0)
                return fault(afterSysex_ ? "running status after a system exclusive message"
                                         : "data bytes with no status before them");
            status = running_;
        }
        status_ = status;
        body_ = at_;

        switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            running_ = status;
            afterSysex_ = false;
            return dataBytes(2) ? std::nullopt : std::optional(fault("a channel message cut off or with a bad data byte"));
        case 0xC0:
        case 0xD0:
            running_ = status;
            afterSysex_ = false;
            return dataBytes(1) ? std::nullopt : std::optional(fault("a channel message cut off or with a bad data byte"));
        default:
            break;
        }

        if (status == 0xFF) {
            // Meta events leave the running status as it was.
            if (at_ >= track_.size() || (track_[at_] & 0x80))
                return fault("a meta event without a type");
            const unsigned char type = track_[at_++];
            const auto length = number();
            if (!length)
                return fault("a meta event whose length is cut off or longer than four bytes");
            if (*length > track_.size() - at_)
                return fault("a meta event longer than the rest of the track");
            if (type == 0x51 && *length != 3)
                return fault("a tempo that is not three bytes long");
            if (type == 0x2F && *length != 0)
                return fault("an end of track with data");
            if (type == 0x51)
                tempos_.push_back({tick_, std::uint32_t(track_[at_]) << 16 | std::uint32_t(track_[at_ + 1]) << 8
                                              | track_[at_ + 2]});
            at_ += *length;
            return std::nullopt;
        }
        if (status == 0xF0 || status == 0xF7) {
            const auto length = number();
            if (!length)
                return fault("a system exclusive message whose length is cut off or longer than four bytes");
            if (*length > track_.size() - at_)
                return fault("a system exclusive message longer than the rest of the track");
            at_ += *length;
            running_ = 0;
            afterSysex_ = true;
            return std::nullopt;
        }
        return fault("a status byte that no MIDI file may hold");
    }

    Bytes track_;
    unsigned number_;
    std::size_t at_ = 0;
    std::size_t start_ = 0;
    unsigned char running_ = 0; // the last channel status; 0 when there is none to run on
    bool afterSysex_ = false;
    std::uint64_t tick_ = 0;
    unsigned char status_ = 0; // the event's being read
    std::size_t body_ = 0;     // where its bytes after the status begin
    std::vector<TempoChange> &tempos_;
    EventVisitor visit_;
};

constexpr std::uint32_t kDefaultTempo = 500000; // 120 beats a minute, until a tempo event says otherwise

// When each tick falls, through the tempo changes (any order; at one tick the last one given
// counts, as a player reading the tracks in turn would leave it).
class TempoMap
{
public:
    TempoMap(std::vector<TempoChange> changes, unsigned ticksPerQuarter) : ticksPerQuarter_(ticksPerQuarter)
    {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const TempoChange &a, const TempoChange &b) { return a.tick < b.tick; });
        points_.push_back({0, 0.0, kDefaultTempo});
        for (const TempoChange &change : changes) {
            Point &last = points_.back();
            if (change.tick == last.tick)
                last.microseconds = change.microseconds;
            else
                points_.push_back({change.tick, at(last, change.tick), change.microseconds});
        }
    }

    double microsecondsAt(std::uint64_t tick) const
    {
        const auto after = std::upper_bound(points_.begin(), points_.end(), tick,
                                            [](std::uint64_t t, const Point &p) { return t < p.tick; });
        return at(*std::prev(after), tick);
    }

    // True when one tempo holds from the first tick to the last.
    bool constant() const
    {
        return std::all_of(points_.begin(), points_.end(),
                           [&](const Point &p) { return p.microseconds == points_.front().microseconds; });
    }

private:
    struct Point
    {
        std::uint64_t tick;
        double start;               // microseconds from the song's start to `tick`
        std::uint32_t microseconds; // a quarter note's, from `tick` on
    };

    double at(const Point &from, std::uint64_t tick) const
    {
        return from.start + double(tick - from.tick) * from.microseconds / ticksPerQuarter_;
    }

    unsigned ticksPerQuarter_;
    std::vector<Point> points_;
};

// What the check found of a file it passed, for the rewrite.
struct SmfLayout
{
    unsigned format = 0;
    unsigned declared = 0; // tracks, as the header says
    unsigned division = 0;
    std::vector<Bytes> tracks;
    std::vector<TempoChange> tempos;
};

MidiFileVerdict checkSmf(Bytes smf, SmfLayout *layout = nullptr)
{
    if (!hasTag(smf, 0, "MThd") || smf.size() < 14)
        return refuse("the MIDI header is missing or cut off");
    const std::uint32_t headerLength = be32(smf, 4);
    if (headerLength < 6)
        return refuse("the MIDI header is shorter than six bytes");
    if (headerLength > smf.size() - 8)
        return refuse("the MIDI header runs past the end of the file");
    const unsigned format = be16(smf, 8);
    const unsigned declared = be16(smf, 10);
    const unsigned division = be16(smf, 12);
    if (format > 1)
        return refuse("MIDI format " + std::to_string(format) + " cannot be played (only formats 0 and 1)");
    if (declared == 0)
        return refuse("the MIDI header declares no tracks");
    if (format == 0 && declared != 1)
        return refuse("a format 0 MIDI file must have exactly one track, not " + std::to_string(declared));
    if (division & 0x8000)
        return refuse("time in SMPTE frames cannot be played");
    if (division == 0)
        return refuse("the MIDI header gives zero ticks per quarter note");

    unsigned tracks = 0;
    unsigned chunk = 1;
    std::vector<TempoChange> tempos;
    std::uint64_t end = 0;
    std::size_t at = 8 + std::size_t(headerLength);
    while (at < smf.size()) {
        ++chunk;
        if (smf.size() - at < 8)
            return refuse("the file ends inside the header of chunk " + std::to_string(chunk));
        const std::uint32_t length = be32(smf, at + 4);
        if (length > smf.size() - at - 8)
            return refuse("chunk " + std::to_string(chunk) + " claims " + std::to_string(length)
                          + " bytes, more than the file holds");
        if (hasTag(smf, at, "MThd"))
            return refuse("a second MIDI header in chunk " + std::to_string(chunk));
        if (hasTag(smf, at, "MTrk")) {
            ++tracks;
            TrackReader reader(smf.subspan(at + 8, length), tracks, tempos);
            if (auto problem = reader.check())
                return refuse(*problem);
            end = std::max(end, reader.endTick());
            if (layout)
                layout->tracks.push_back(smf.subspan(at + 8, length));
        }
        at += 8 + std::size_t(length);
    }
    if (tracks < declared)
        return refuse("the MIDI header declares " + std::to_string(declared) + " tracks but the file holds "
                      + std::to_string(tracks));
    const double seconds = TempoMap(tempos, division).microsecondsAt(end) / 1e6;
    if (layout) {
        layout->format = format;
        layout->declared = declared;
        layout->division = division;
        layout->tempos = std::move(tempos);
    }
    return {true, {}, seconds};
}

// The song of a file: the file itself, or a RIFF MIDI file's "data" chunk; empty with `why` set
// when the wrapping is wrong.
Bytes songOf(Bytes bytes, std::string &why)
{
    if (!hasTag(bytes, 0, "RIFF"))
        return bytes;
    // A RIFF MIDI file: the song is the "data" chunk, which GStreamer finds only as the first one.
    if (bytes.size() < 20 || !hasTag(bytes, 8, "RMID"))
        why = "a RIFF file that is not a MIDI file";
    else if (le32(bytes, 4) > bytes.size() - 8)
        why = "the RIFF header claims more bytes than the file holds";
    else if (!hasTag(bytes, 12, "data"))
        why = "the RIFF MIDI file does not start with its data chunk";
    else if (const std::uint32_t length = le32(bytes, 16);
             length > bytes.size() - 20 || le32(bytes, 4) < 12 || length > le32(bytes, 4) - 12)
        why = "the RIFF data chunk runs past the end of the file";
    else
        return bytes.subspan(20, length);
    return {};
}

void putBe32(std::vector<unsigned char> &out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = (v >> (24 - 8 * i)) & 0xFF;
}

void putNumber(std::vector<unsigned char> &out, std::uint32_t v)
{
    unsigned char groups[4];
    int n = 0;
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v && n < 4);
    while (n-- > 0)
        out.push_back(groups[n] | (n ? 0x80 : 0));
}

void putTempo(std::vector<unsigned char> &out)
{
    out.insert(out.end(), {0xFF, 0x51, 0x03, (kOneTempo >> 16) & 0xFF, (kOneTempo >> 8) & 0xFF, kOneTempo & 0xFF});
}

} // namespace

bool LooksLikeMidiFile(std::span<const unsigned char> head)
{
    return hasTag(head, 0, "MThd") || (hasTag(head, 0, "RIFF") && hasTag(head, 8, "RMID"));
}

MidiFileVerdict CheckMidiFile(std::span<const unsigned char> bytes)
{
    std::string why;
    const Bytes song = songOf(bytes, why);
    return why.empty() ? checkSmf(song) : refuse(why);
}

std::optional<std::vector<unsigned char>> MidiWithOneTempo(std::span<const unsigned char> bytes)
{
    std::string why;
    const Bytes song = songOf(bytes, why);
    SmfLayout layout;
    if (!why.empty() || !checkSmf(song, &layout).ok)
        return std::nullopt;
    const TempoMap tempo(layout.tempos, layout.division);
    if (tempo.constant())
        return std::nullopt;

    constexpr double kTickMicroseconds = double(kOneTempo) / kOneTempoDivision;
    constexpr std::uint32_t kLongestDelta = 0x0FFFFFFF; // four bytes of seven bits
    std::vector<unsigned char> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (unsigned char)(layout.format), 0, 0,
                                      (kOneTempoDivision >> 8) & 0xFF, kOneTempoDivision & 0xFF};
    out[10] = (layout.declared >> 8) & 0xFF;
    out[11] = layout.declared & 0xFF;
    out.reserve(song.size() + song.size() / 2 + 64);
    bool tooLong = false;
    for (std::size_t i = 0; i < layout.tracks.size() && !tooLong; ++i) {
        const std::size_t chunk = out.size();
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        std::uint64_t written = 0; // the new tick of the last event written
        std::vector<TempoChange> unused;
        TrackReader reader(layout.tracks[i], unsigned(i + 1), unused, [&](std::uint64_t tick, unsigned char status, Bytes body) {
            if (tooLong)
                return;
            const double when = std::round(tempo.microsecondsAt(tick) / kTickMicroseconds);
            if (!(when <= kMaxOneTempoTicks)) {
                tooLong = true;
                return;
            }
            // Rounding keeps the order of events: later ticks never fall earlier.
            std::uint64_t delta = std::uint64_t(when) - written;
            written = std::uint64_t(when);
            // A wait longer than one delta time can hold is carried by the same tempo said again.
            for (; delta > kLongestDelta; delta -= kLongestDelta) {
                putNumber(out, kLongestDelta);
                putTempo(out);
            }
            putNumber(out, std::uint32_t(delta));
            // Every message with its own status: none runs on from another. A tempo event stays
            // where it is (it may be what ends its track), with the one tempo.
            if (status == 0xFF && body[0] == 0x51) {
                putTempo(out);
                return;
            }
            out.push_back(status);
            out.insert(out.end(), body.begin(), body.end());
        });
        reader.check();
        if (out.size() - chunk - 8 > 0xFFFFFFFFu)
            tooLong = true;
        else
            putBe32(out, chunk + 4, std::uint32_t(out.size() - chunk - 8));
    }
    if (tooLong)
        return std::nullopt;
    return out;
}
