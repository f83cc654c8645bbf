#include "player/tags/Id3v2Texts.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/tbytevector.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>

#include <zlib.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace id3v2 {

namespace {

constexpr int HeaderSize = 10;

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

// One frame's header, as each version lays it out: 2.2 has a 3-letter name and a 3-byte size, 2.3
// a 4-letter name, a plain 4-byte size and two flag bytes, 2.4 the same with a synchsafe size and
// other places for the flags. Only what the walk needs is kept; TagLib reads the frame again when it
// decodes it.
struct FrameHeader
{
    static unsigned size(unsigned version) { return version == 2 ? 6 : 10; }

    FrameHeader(const char *h, unsigned version)
    {
        const auto byte = [h](int i) { return quint32(static_cast<unsigned char>(h[i])); };
        if (version == 2) {
            id = QByteArrayView(h, 3);
            dataSize = byte(3) << 16 | byte(4) << 8 | byte(5);
            return;
        }
        id = QByteArrayView(h, 4);
        if (version == 3) {
            dataSize = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
            compressed = byte(9) & 0x80;
            encrypted = byte(9) & 0x40;
        } else {
            dataSize = (byte(4) & 0x7F) << 21 | (byte(5) & 0x7F) << 14 | (byte(6) & 0x7F) << 7 | (byte(7) & 0x7F);
            compressed = byte(9) & 0x08;
            encrypted = byte(9) & 0x04;
            unsynchronised = byte(9) & 0x02;
            dataLength = byte(9) & 0x01;
        }
    }

    QByteArrayView id;
    quint32 dataSize = 0;
    bool compressed = false, encrypted = false, unsynchronised = false, dataLength = false;
};

// A text frame begins with its encoding: 0 Latin-1, 1 UTF-16 with a byte order mark, 2 UTF-16BE,
// 3 UTF-8 (the last two are 2.4's, but older tags written by newer taggers use them too). A frame
// with any other value is damaged and is left out rather than shown as noise. A compressed or
// unsynchronised frame shows its encoding only once decoded, which TagLib does (a compressed one is
// checked once inflated).
bool hasKnownEncoding(const Header &tag, const FrameHeader &frame, QByteArrayView data)
{
    if (frame.unsynchronised || (tag.version == 4 && (tag.flags & 0x80)))
        return true;
    const qsizetype at = tag.version == 4 && frame.dataLength ? 4 : 0;
    return data.size() > at && static_cast<unsigned char>(data[at]) <= 3;
}

// The wanted frames: title, artist, album. A compressed frame is inflated here and handed on as a
// plain frame of its version, already free of unsynchronisation (`plain`), so that TagLib never
// inflates anything: it would inflate a frame whole, whatever it grows to.
enum Slot { TitleSlot, ArtistSlot, AlbumSlot, NoSlot };
struct WantedFrame
{
    TagLib::ByteVector bytes;
    bool plain = false;
};
using WantedFrames = std::array<WantedFrame, 3>;

Slot slotOf(QByteArrayView id, unsigned version)
{
    if (version == 2)
        return id == "TT2" ? TitleSlot : id == "TP1" ? ArtistSlot : id == "TAL" ? AlbumSlot : NoSlot;
    return id == "TIT2" ? TitleSlot : id == "TPE1" ? ArtistSlot : id == "TALB" ? AlbumSlot : NoSlot;
}

// A zlib stream inflated into at most `limit` bytes; nothing when it would grow past them (zlib
// stops there, so a stream that would make gigabytes costs `limit` bytes). A damaged stream gives
// empty data and a cut one what came before the cut, as TagLib's own inflating has it. The output
// grows as the stream does, so a small frame that claims a large bound costs what it makes.
std::optional<QByteArray> inflateAtMost(QByteArrayView compressed, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    QByteArray out(qMin<qsizetype>(limit + 1, qMax<qsizetype>(4096, compressed.size() * 4)), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    int result = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + stream.total_out);
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        result = inflate(&stream, Z_FINISH);
        if (result != Z_BUF_ERROR || stream.avail_out != 0 || out.size() > limit)
            break;
        out.resize(qMin<qsizetype>(limit + 1, out.size() * 2));
    }
    const qsizetype produced = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
        return QByteArray();
    if (produced > limit)
        return std::nullopt;
    out.truncate(produced);
    return out;
}

// A compressed 2.3 or 2.4 frame (header and data) as the plain frame it stands for, or empty
// bytes when it gives nothing: it inflates to more than `limit` bytes (the most an uncompressed
// frame of its kind may hold, and it is skipped as such a frame is), to nothing, or to an unknown
// text encoding (text and picture frames alike begin with one).
TagLib::ByteVector inflatedFrame(const Header &tag, const FrameHeader &frame, QByteArrayView whole, qsizetype limit)
{
    const unsigned headerSize = FrameHeader::size(tag.version);
    QByteArray data = whole.sliced(headerSize).toByteArray();
    if (tag.version == 4 && ((tag.flags & 0x80) || frame.unsynchronised)) {
        const TagLib::ByteVector decoded = TagLib::ID3v2::SynchData::decode(TagLib::ByteVector(data.constData(), uint(data.size())));
        data = QByteArray(decoded.data(), qsizetype(decoded.size()));
    }
    // The inflated size comes first (2.3 always, 2.4 as the data length); only the stream counts.
    if (data.size() <= 4)
        return {};
    const std::optional<QByteArray> text = inflateAtMost(QByteArrayView(data).sliced(4), limit);
    if (!text || text->isEmpty() || static_cast<unsigned char>(text->front()) > 3)
        return {};
    const auto size = uint(text->size());
    TagLib::ByteVector plain(frame.id.data(), 4);
    plain.append(tag.version == 3 ? TagLib::ByteVector::fromUInt(size) : TagLib::ID3v2::SynchData::fromUInt(size));
    plain.append(TagLib::ByteVector(2, '\0'));
    plain.append(TagLib::ByteVector(text->constData(), uint(text->size())));
    return plain;
}

// Reads `count` bytes of the tag's body at `offset` (fewer at its end); what it returns stays valid
// until the next call.
using BodyReader = std::function<QByteArrayView(quint32 offset, quint32 count)>;

// Walks the frames' headers from the start of the body, calling visit with each frame's header and
// where it starts in the body, until visit says to stop, the frames end (padding, the end of the
// tag, a frame running past it) or MaxFramesWalked are seen.
void walkFrames(const Header &header, const BodyReader &read,
                const std::function<bool(const FrameHeader &, quint32 at)> &visit)
{
    const unsigned frameHeaderSize = FrameHeader::size(header.version);
    quint32 at = 0;
    // The extended header (2.3 and 2.4) is skipped: its size is plain in 2.3 and leaves out its own
    // four bytes, in 2.4 it is synchsafe and counts them.
    if (header.version >= 3 && (header.flags & 0x40)) {
        const QByteArrayView sizeBytes = read(0, 4);
        if (sizeBytes.size() < 4)
            return;
        const TagLib::ByteVector v(sizeBytes.data(), 4);
        const quint32 extended = header.version == 3 ? v.toUInt() + 4 : TagLib::ID3v2::SynchData::toUInt(v);
        if (extended < 4 || extended > header.size)
            return;
        at = extended;
    }
    for (int walked = 0; walked < MaxFramesWalked && at + frameHeaderSize <= header.size; ++walked) {
        const QByteArrayView headerBytes = read(at, frameHeaderSize);
        if (headerBytes.size() < qsizetype(frameHeaderSize) || headerBytes[0] == '\0')
            break;  // padding, or the end of what is there
        const FrameHeader frame(headerBytes.data(), header.version);
        if (frame.dataSize > header.size - at - frameHeaderSize)
            break;  // a frame running past the tag ends the walk, as it ends every reader's
        if (!visit(frame, at))
            break;
        at += frameHeaderSize + frame.dataSize;
    }
}

// The wanted frames, whole (header and data), found by walking the frames' headers; empty where a
// frame is missing.
WantedFrames wantedFrames(const Header &header, const BodyReader &read)
{
    const unsigned frameHeaderSize = FrameHeader::size(header.version);
    WantedFrames frames;
    unsigned found = 0;
    walkFrames(header, read, [&](const FrameHeader &frame, quint32 at) {
        const quint32 dataSize = frame.dataSize;
        // The first frame of each kind counts, as in every reader; an empty one, which TagLib
        // would take for the end of the tag, is passed over.
        const Slot slot = slotOf(frame.id, header.version);
        const unsigned bit = 1u << slot;
        if (slot != NoSlot && !(found & bit) && dataSize > 0) {
            if (dataSize <= quint32(MaxTextFrameBytes) && !frame.encrypted) {
                const QByteArrayView whole = read(at, frameHeaderSize + dataSize);
                if (whole.size() != qsizetype(frameHeaderSize + dataSize))
                    return false;
                if (frame.compressed)
                    frames[slot] = WantedFrame{inflatedFrame(header, frame, whole, MaxTextFrameBytes), true};
                else if (hasKnownEncoding(header, frame, whole.sliced(frameHeaderSize)))
                    frames[slot] = WantedFrame{TagLib::ByteVector(whole.data(), uint(whole.size())), false};
            }
            found |= bit;
        }
        return found != 7;
    });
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

// The tag headers TagLib's frame factory decodes frames with: they say what the frames need to
// know, the version and, for 2.4, the unsynchronisation flag (the older versions' whole-body
// unsynchronisation has been undone already); frames inflated here are free of it already.
struct FrameDecoder
{
    explicit FrameDecoder(const Header &header)
    {
        const char bytes[HeaderSize] = {'I', 'D', '3', char(header.version), '\0',
                                        char(header.version == 4 ? header.flags & 0x80 : 0), 0, 0, 0, 0};
        tag.setData(TagLib::ByteVector(bytes, HeaderSize));
        const char plainBytes[HeaderSize] = {'I', 'D', '3', char(header.version), '\0', '\0', 0, 0, 0, 0};
        plain.setData(TagLib::ByteVector(plainBytes, HeaderSize));
    }

    std::unique_ptr<TagLib::ID3v2::Frame> decode(const WantedFrame &frame)
    {
        if (frame.bytes.isEmpty())
            return nullptr;
        return std::unique_ptr<TagLib::ID3v2::Frame>(
            TagLib::ID3v2::FrameFactory::instance()->createFrame(frame.bytes, frame.plain ? &plain : &tag));
    }

    TagLib::ID3v2::Header tag;
    TagLib::ID3v2::Header plain;
};

// TagLib decodes each wanted frame (its text encoding, unsynchronisation, and the 2.2 frame names)
// through its frame factory, as its tag parser does.
Id3v2Texts decode(const Header &header, const WantedFrames &frames)
{
    FrameDecoder decoder(header);
    std::array<QString, 3> texts;
    for (size_t slot = 0; slot < frames.size(); ++slot)
        if (const std::unique_ptr<TagLib::ID3v2::Frame> frame = decoder.decode(frames[slot]))
            texts[slot] = toQString(frame->toString());
    return Id3v2Texts{texts[TitleSlot], texts[ArtistSlot], texts[AlbumSlot]};
}

// The front cover, else the first picture, of the tag's picture frames (APIC, PIC in 2.2): each
// frame of a size a picture may have is read and decoded on its own, a compressed one inflated here
// no further than such a frame may reach; the walk ends at the front cover, or once two frames'
// worth of pictures is read.
std::optional<owntags::Picture> pictureOf(const Header &header, const BodyReader &read)
{
    constexpr quint32 MostFrame = quint32(owntags::MaxPictureBytes) + 65536;  // the picture and its fields
    const unsigned frameHeaderSize = FrameHeader::size(header.version);
    FrameDecoder decoder(header);
    std::optional<owntags::Picture> front, first;
    quint64 spent = 0;
    walkFrames(header, read, [&](const FrameHeader &frame, quint32 at) {
        const bool picture = frame.id == (header.version == 2 ? "PIC" : "APIC");
        if (!picture || frame.encrypted || frame.dataSize == 0 || frame.dataSize > MostFrame)
            return true;
        if (spent > 0 && spent + frame.dataSize > 2ull * MostFrame)
            return false;
        spent += frame.dataSize;
        const QByteArrayView whole = read(at, frameHeaderSize + frame.dataSize);
        if (whole.size() != qsizetype(frameHeaderSize + frame.dataSize))
            return false;
        const WantedFrame wanted = frame.compressed
                                       ? WantedFrame{inflatedFrame(header, frame, whole, MostFrame), true}
                                       : WantedFrame{TagLib::ByteVector(whole.data(), uint(whole.size())), false};
        const std::unique_ptr<TagLib::ID3v2::Frame> decoded = decoder.decode(wanted);
        const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(decoded.get());
        if (!apic || apic->picture().isEmpty() || qsizetype(apic->picture().size()) > owntags::MaxPictureBytes)
            return true;
        owntags::Picture taken{QByteArray(apic->picture().data(), qsizetype(apic->picture().size())),
                               QString::fromUtf8(apic->mimeType().toCString(true))};
        if (apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            front = std::move(taken);
            return false;
        }
        if (!first)
            first = std::move(taken);
        return true;
    });
    return front ? front : first;
}

// A header that fits in what is available, or nothing.
std::optional<Header> fittingHeader(const char *headerBytes, quint64 available)
{
    std::optional<Header> header = parseHeader(headerBytes);
    if (header && quint64(header->size) > available)
        return std::nullopt;  // a size running past the end of the file: a damaged tag
    return header;
}

// What `take` makes of the tag's body: walked as it is, or, when the whole body is unsynchronised
// (2.2 and 2.3), once that is undone. The body is read whole for that, so a tag this large is not
// read at all.
template <typename Take>
auto parse(const std::optional<Header> &header, const BodyReader &readRaw, Take take)
    -> std::optional<typename decltype(take(*header, readRaw))::value_type>
{
    if (!header)
        return std::nullopt;
    if (header->version < 4 && (header->flags & 0x80)) {
        if (header->size > 16u * 1024 * 1024 + 65536)
            return std::nullopt;
        const QByteArrayView raw = readRaw(0, header->size);
        const TagLib::ByteVector decoded =
            TagLib::ID3v2::SynchData::decode(TagLib::ByteVector(raw.data(), uint(raw.size())));
        const QByteArray body(decoded.data(), qsizetype(decoded.size()));
        Header plain = *header;
        plain.size = quint32(body.size());
        return take(plain, [&body](quint32 offset, quint32 count) {
            return QByteArrayView(body).sliced(qMin<qsizetype>(offset, body.size())).first(
                qMin<qsizetype>(count, qMax<qsizetype>(0, body.size() - offset)));
        });
    }
    return take(*header, readRaw);
}

std::optional<Id3v2Texts> textsOf(const Header &header, const BodyReader &read)
{
    return decode(header, wantedFrames(header, read));
}

// What `take` makes of the tag at the start of the file: its body is read in windows of up to 64
// KiB, so that a usual tag takes one read however many frames it has, and a large one only the
// windows its frame headers (and its wanted frames) fall in.
template <typename Take>
auto readTag(const tags::ByteSource &file, Take take) -> decltype(parse(std::nullopt, BodyReader(), take))
{
    if (file.size < HeaderSize)
        return std::nullopt;
    try {
        char headerBytes[HeaderSize];
        if (file.readAt(0, headerBytes, HeaderSize) != HeaderSize)
            return std::nullopt;
        const std::optional<Header> header = fittingHeader(headerBytes, quint64(file.size - HeaderSize));
        if (!header)
            return std::nullopt;
        constexpr quint32 Window = 64 * 1024;
        QByteArray window;
        quint32 windowStart = 0;
        return parse(header, [&](quint32 offset, quint32 count) {
            if (offset < windowStart || quint64(offset) + count > quint64(windowStart) + quint64(window.size())) {
                // Never past the tag: the audio after it is of no use here.
                const quint32 length = offset >= header->size ? 0 : qMin(qMax(count, Window), header->size - offset);
                window.resize(qsizetype(length));
                window.resize(file.readAt(qint64(HeaderSize) + offset, window.data(), length));
                windowStart = offset;
            }
            const qsizetype from = qMin<qsizetype>(offset - windowStart, window.size());
            return QByteArrayView(window).sliced(from).first(qMin<qsizetype>(count, window.size() - from));
        }, take);
    } catch (const std::runtime_error &) {
        // The file became unreadable half way: as if it had no tag.
        return std::nullopt;
    }
}

} // namespace

std::optional<Id3v2Texts> ReadId3v2(const songfile::SongFile &file)
{
    if (file.kind() != songfile::Kind::Regular)
        return std::nullopt;
    return ReadId3v2(tags::ByteSource::of(file));
}

qint64 TagLength(const tags::ByteSource &source)
{
    try {
        const QByteArray headerBytes = source.read(0, HeaderSize);
        if (headerBytes.size() < HeaderSize)
            return 0;
        const std::optional<Header> header = parseHeader(headerBytes.constData());
        if (!header)
            return 0;
        // A footer (2.4) repeats the header after the body.
        const bool footer = header->version == 4 && (header->flags & 0x10);
        return qint64(HeaderSize) + header->size + (footer ? HeaderSize : 0);
    } catch (const std::runtime_error &) {
        return 0;
    }
}

std::optional<Id3v2Texts> ReadId3v2(const tags::ByteSource &file)
{
    return readTag(file, textsOf);
}

std::optional<owntags::Picture> ReadId3v2Picture(const tags::ByteSource &file)
{
    return readTag(file, pictureOf);
}

std::optional<Id3v2Texts> ParseId3v2(const QByteArray &bytes)
{
    if (bytes.size() < HeaderSize)
        return std::nullopt;
    const QByteArray body = bytes.mid(HeaderSize);
    return parse(fittingHeader(bytes.constData(), quint64(body.size())), [&body](quint32 offset, quint32 count) {
        const qsizetype from = qMin<qsizetype>(offset, body.size());
        return QByteArrayView(body).sliced(from).first(qMin<qsizetype>(count, body.size() - from));
    }, textsOf);
}

} // namespace id3v2
