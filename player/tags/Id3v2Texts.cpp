#include "player/tags/Id3v2Texts.h"

#include <taglib/id3v2frame.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>

#include <functional>
#include <stdexcept>

namespace id3v2 {

namespace {

constexpr int HeaderSize = 10;

// A TagLib file over bytes in memory: it lets TagLib's tag parser read a tag we have assembled,
// and it has nothing to save to.
class TagBytes final : public TagLib::File
{
public:
    explicit TagBytes(TagLib::IOStream *stream) : TagLib::File(stream) {}
    TagLib::Tag *tag() const override { return nullptr; }
    TagLib::AudioProperties *audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// TagLib's frame header parser (sizes, flags and identifiers of every version) is a protected part
// of its frame class; a derived class may name it.
class FrameAccess : public TagLib::ID3v2::Frame
{
public:
    using Header = TagLib::ID3v2::Frame::Header;
    FrameAccess() = delete;
};
using FrameHeader = FrameAccess::Header;

// What the 10-byte header says.
struct Header
{
    unsigned version = 0;  // 2, 3 or 4
    unsigned char flags = 0;
    quint32 size = 0;      // of the body: everything after the header, footer excluded
};

std::optional<Header> parseHeader(const char *h)
{
    const auto byte = [h](int i) { return static_cast<unsigned char>(h[i]); };
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3')
        return std::nullopt;
    if (byte(3) < 2 || byte(3) > 4 || byte(4) == 0xFF)
        return std::nullopt;
    // Sizes are 28-bit "synchsafe" numbers: seven bits per byte, the top bit always clear.
    for (int i = 6; i < 10; ++i)
        if (byte(i) & 0x80)
            return std::nullopt;
    Header header;
    header.version = byte(3);
    header.flags = byte(5);
    header.size = (quint32(byte(6)) << 21) | (quint32(byte(7)) << 14) | (quint32(byte(8)) << 7) | byte(9);
    // Version 2.2 used this flag for a compression scheme that was never defined.
    if (header.version == 2 && (header.flags & 0x40))
        return std::nullopt;
    return header;
}

// Frames past this many are not looked at: real tags hold a few dozen, and a tag made of millions
// of empty frames must not cost millions of steps.
constexpr int MaxFramesWalked = 10000;

// 1, 2 or 4 for the title, artist and album frames; 0 for any other.
unsigned wantedBit(const TagLib::ByteVector &id, unsigned version)
{
    if (version == 2)
        return id == "TT2" ? 1 : id == "TP1" ? 2 : id == "TAL" ? 4 : 0;
    return id == "TIT2" ? 1 : id == "TPE1" ? 2 : id == "TALB" ? 4 : 0;
}

// A text frame begins with its encoding: 0 Latin-1, 1 UTF-16 with a byte order mark, 2 UTF-16BE,
// 3 UTF-8 (the last two are 2.4's, but older tags written by newer taggers use them too). A frame
// with any other value is damaged and is left out rather than shown as noise. A compressed or
// unsynchronised frame shows its encoding only once decoded, which TagLib does.
bool hasKnownEncoding(const Header &tag, const FrameHeader &frame, const QByteArray &data)
{
    if (frame.compression() || frame.unsynchronisation() || (tag.version == 4 && (tag.flags & 0x80)))
        return true;
    const qsizetype at = tag.version == 4 && frame.dataLengthIndicator() ? 4 : 0;
    return data.size() > at && static_cast<unsigned char>(data[at]) <= 3;
}

// Reads `count` bytes of the tag's body at `offset`; fewer at its end.
using BodyReader = std::function<QByteArray(quint32 offset, quint32 count)>;

// The wanted frames, whole (header and data) and in the tag's order, found by walking the frames'
// headers. An empty result: none of them is there.
QByteArray wantedFrames(const Header &header, const BodyReader &read)
{
    const unsigned frameHeaderSize = FrameHeader::size(header.version);
    quint32 at = 0;
    // The extended header (2.3 and 2.4) is skipped: its size is plain in 2.3 and leaves out its own
    // four bytes, in 2.4 it is synchsafe and counts them.
    if (header.version >= 3 && (header.flags & 0x40)) {
        const QByteArray sizeBytes = read(0, 4);
        if (sizeBytes.size() < 4)
            return {};
        const TagLib::ByteVector v(sizeBytes.constData(), 4);
        const quint32 extended = header.version == 3 ? v.toUInt() + 4 : TagLib::ID3v2::SynchData::toUInt(v);
        if (extended < 4 || extended > header.size)
            return {};
        at = extended;
    }

    QByteArray frames;
    unsigned found = 0;
    for (int walked = 0; found != 7 && walked < MaxFramesWalked && at + frameHeaderSize <= header.size;
         ++walked) {
        const QByteArray headerBytes = read(at, frameHeaderSize);
        if (headerBytes.size() < int(frameHeaderSize) || headerBytes[0] == '\0')
            break;  // padding, or the end of what is there
        const FrameHeader frame(
            TagLib::ByteVector(headerBytes.constData(), frameHeaderSize), header.version);
        const quint32 dataSize = frame.frameSize();
        if (dataSize > header.size - at - frameHeaderSize)
            break;  // a frame running past the tag ends the walk, as it ends every reader's
        // The first frame of each kind counts, as in every reader; an empty one, which TagLib
        // would take for the end of the tag, is passed over.
        if (const unsigned bit = wantedBit(frame.frameID(), header.version); bit && !(found & bit) && dataSize > 0) {
            const quint32 limit = frame.compression() ? MaxTextFrameBytes / 4 : MaxTextFrameBytes;
            if (dataSize <= limit && !frame.encryption()) {
                const QByteArray whole = read(at, frameHeaderSize + dataSize);
                if (whole.size() != qsizetype(frameHeaderSize + dataSize))
                    break;
                if (hasKnownEncoding(header, frame, whole.mid(frameHeaderSize)))
                    frames += whole;
            }
            found |= bit;
        }
        at += frameHeaderSize + dataSize;
    }
    return frames;
}

QString toQString(const TagLib::String &text)
{
    // TagLib keeps its text as UTF-16 code units (whatever the frame's encoding was), so they are
    // taken over one for one: characters beyond the 16-bit range keep their surrogate pairs.
    QString result(qsizetype(text.size()), Qt::Uninitialized);
    QChar *out = result.data();
    for (const wchar_t unit : text)
        *out++ = QChar(char16_t(unit));
    return result;
}

// TagLib decodes the frames (encodings, unsynchronisation, compression) from a tag of only the
// wanted ones.
Id3v2Texts decode(const Header &header, const QByteArray &frames)
{
    const TagLib::ByteVector size = TagLib::ID3v2::SynchData::fromUInt(quint32(frames.size()));
    // A 2.4 tag keeps its unsynchronisation flag, which there tells the frames' decoding; the
    // older versions' whole-body unsynchronisation has been undone already.
    const char flags = char(header.version == 4 ? header.flags & 0x80 : 0);
    TagLib::ByteVector bytes("ID3", 3);
    bytes.append(char(header.version));
    bytes.append('\0');
    bytes.append(flags);
    bytes.append(size);
    bytes.append(TagLib::ByteVector(frames.constData(), uint(frames.size())));

    TagLib::ByteVectorStream stream(bytes);
    TagBytes file(&stream);
    const TagLib::ID3v2::Tag tag(&file, 0);
    return Id3v2Texts{toQString(tag.title()), toQString(tag.artist()), toQString(tag.album())};
}

// A header that fits in what is available, or nothing.
std::optional<Header> fittingHeader(const char *headerBytes, quint64 available)
{
    std::optional<Header> header = parseHeader(headerBytes);
    if (header && quint64(header->size) > available)
        return std::nullopt;  // a size running past the end of the file: a damaged tag
    return header;
}

std::optional<Id3v2Texts> parse(const std::optional<Header> &header, const BodyReader &readRaw)
{
    if (!header)
        return std::nullopt;

    QByteArray frames;
    if (header->version < 4 && (header->flags & 0x80)) {
        // The whole body is unsynchronised: undo it first, then walk the result. The body is read
        // whole for that, so a tag this large is not read at all.
        if (header->size > 16u * 1024 * 1024)
            return std::nullopt;
        const QByteArray raw = readRaw(0, header->size);
        const TagLib::ByteVector decoded =
            TagLib::ID3v2::SynchData::decode(TagLib::ByteVector(raw.constData(), uint(raw.size())));
        const QByteArray body(decoded.data(), qsizetype(decoded.size()));
        Header plain = *header;
        plain.size = quint32(body.size());
        frames = wantedFrames(plain, [&body](quint32 offset, quint32 count) { return body.mid(offset, count); });
    } else {
        frames = wantedFrames(*header, readRaw);
    }
    if (frames.isEmpty())
        return Id3v2Texts{};
    return decode(*header, frames);
}

} // namespace

std::optional<Id3v2Texts> ReadId3v2(const songfile::SongFile &file)
{
    if (file.kind() != songfile::Kind::Regular || file.size() < HeaderSize)
        return std::nullopt;
    try {
        char headerBytes[HeaderSize];
        if (file.readAt(0, headerBytes, HeaderSize) != HeaderSize)
            return std::nullopt;
        const std::optional<Header> header = fittingHeader(headerBytes, quint64(file.size() - HeaderSize));
        if (!header)
            return std::nullopt;
        // The body is read in windows of up to 64 KiB, so that a usual tag takes one read however
        // many frames it has, and a large one only the windows its frame headers fall in.
        constexpr quint32 Window = 64 * 1024;
        QByteArray window;
        quint32 windowStart = 0;
        return parse(header, [&](quint32 offset, quint32 count) {
            if (offset < windowStart || quint64(offset) + count > quint64(windowStart) + quint64(window.size())) {
                // Never past the tag: the audio after it is of no use here.
                const quint32 length = offset >= header->size ? 0 : qMin(qMax(count, Window), header->size - offset);
                window.resize(qsizetype(length));
                window.resize(file.readAt(off_t(HeaderSize) + offset, window.data(), length));
                windowStart = offset;
            }
            return window.mid(offset - windowStart, count);
        });
    } catch (const std::runtime_error &) {
        // The file became unreadable half way: as if it had no tag.
        return std::nullopt;
    }
}

std::optional<Id3v2Texts> ParseId3v2(const QByteArray &bytes)
{
    if (bytes.size() < HeaderSize)
        return std::nullopt;
    const QByteArray body = bytes.mid(HeaderSize);
    return parse(fittingHeader(bytes.constData(), quint64(body.size())), [&body](quint32 offset, quint32 count) {
        return body.mid(offset, count);
    });
}

} // namespace id3v2
