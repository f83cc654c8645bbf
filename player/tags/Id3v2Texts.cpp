#include "player/tags/Id3v2Texts.h"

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
// empty data and a cut one what came before the cut, as TagLib's own inflating has it.
std::optional<QByteArray> inflateAtMost(QByteArrayView compressed, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    QByteArray out(limit + 1, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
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
// bytes when it gives no text: it inflates to more than an uncompressed frame may hold (and is
// skipped as such a frame is), to nothing, or to an unknown text encoding.
TagLib::ByteVector inflatedFrame(const Header &tag, const FrameHeader &frame, QByteArrayView whole)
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
    const std::optional<QByteArray> text = inflateAtMost(QByteArrayView(data).sliced(4), MaxTextFrameBytes);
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

// The wanted frames, whole (header and data), found by walking the frames' headers; empty where a
// frame is missing.
WantedFrames wantedFrames(const Header &header, const BodyReader &read)
{
    const unsigned frameHeaderSize = FrameHeader::size(header.version);
    quint32 at = 0;
    // The extended header (2.3 and 2.4) is skipped: its size is plain in 2.3 and leaves out its own
    // four bytes, in 2.4 it is synchsafe and counts them.
    if (header.version >= 3 && (header.flags & 0x40)) {
        const QByteArrayView sizeBytes = read(0, 4);
        if (sizeBytes.size() < 4)
            return {};
        const TagLib::ByteVector v(sizeBytes.data(), 4);
        const quint32 extended = header.version == 3 ? v.toUInt() + 4 : TagLib::ID3v2::SynchData::toUInt(v);
        if (extended < 4 || extended > header.size)
            return {};
        at = extended;
    }

    WantedFrames frames;
    unsigned found = 0;
    for (int walked = 0; found != 7 && walked < MaxFramesWalked && at + frameHeaderSize <= header.size;
         ++walked) {
        const QByteArrayView headerBytes = read(at, frameHeaderSize);
        if (headerBytes.size() < qsizetype(frameHeaderSize) || headerBytes[0] == '\0')
            break;  // padding, or the end of what is there
        const FrameHeader frame(headerBytes.data(), header.version);
        const quint32 dataSize = frame.dataSize;
        if (dataSize > header.size - at - frameHeaderSize)
            break;  // a frame running past the tag ends the walk, as it ends every reader's
        // The first frame of each kind counts, as in every reader; an empty one, which TagLib
        // would take for the end of the tag, is passed over.
        const Slot slot = slotOf(frame.id, header.version);
        const unsigned bit = 1u << slot;
        if (slot != NoSlot && !(found & bit) && dataSize > 0) {
            if (dataSize <= quint32(MaxTextFrameBytes) && !frame.encrypted) {
                const QByteArrayView whole = read(at, frameHeaderSize + dataSize);
                if (whole.size() != qsizetype(frameHeaderSize + dataSize))
                    break;
                if (frame.compressed)
                    frames[slot] = WantedFrame{inflatedFrame(header, frame, whole), true};
                else if (hasKnownEncoding(header, frame, whole.sliced(frameHeaderSize)))
                    frames[slot] = WantedFrame{TagLib::ByteVector(whole.data(), uint(whole.size())), false};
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

// TagLib decodes each wanted frame (its text encoding, unsynchronisation, compression, and the
// 2.2 frame names) through its frame factory, as its tag parser does, with a tag header that says
// what the frames need to know: the version and, for 2.4, the unsynchronisation flag (the older
// versions' whole-body unsynchronisation has been undone already).
Id3v2Texts decode(const Header &header, const WantedFrames &frames)
{
    const char headerBytes[HeaderSize] = {'I', 'D', '3', char(header.version), '\0',
                                          char(header.version == 4 ? header.flags & 0x80 : 0), 0, 0, 0, 0};
    TagLib::ID3v2::Header tagHeader;
    tagHeader.setData(TagLib::ByteVector(headerBytes, HeaderSize));
    // Frames inflated here are free of unsynchronisation already.
    const char plainHeaderBytes[HeaderSize] = {'I', 'D', '3', char(header.version), '\0', '\0', 0, 0, 0, 0};
    TagLib::ID3v2::Header plainHeader;
    plainHeader.setData(TagLib::ByteVector(plainHeaderBytes, HeaderSize));
    const TagLib::ID3v2::FrameFactory *factory = TagLib::ID3v2::FrameFactory::instance();

    std::array<QString, 3> texts;
    for (size_t slot = 0; slot < frames.size(); ++slot) {
        if (frames[slot].bytes.isEmpty())
            continue;
        const std::unique_ptr<TagLib::ID3v2::Frame> frame(
            factory->createFrame(frames[slot].bytes, frames[slot].plain ? &plainHeader : &tagHeader));
        if (frame)
            texts[slot] = toQString(frame->toString());
    }
    return Id3v2Texts{texts[TitleSlot], texts[ArtistSlot], texts[AlbumSlot]};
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

    WantedFrames frames;
    if (header->version < 4 && (header->flags & 0x80)) {
        // The whole body is unsynchronised: undo it first, then walk the result. The body is read
        // whole for that, so a tag this large is not read at all.
        if (header->size > 16u * 1024 * 1024)
            return std::nullopt;
        const QByteArrayView raw = readRaw(0, header->size);
        const TagLib::ByteVector decoded =
            TagLib::ID3v2::SynchData::decode(TagLib::ByteVector(raw.data(), uint(raw.size())));
        const QByteArray body(decoded.data(), qsizetype(decoded.size()));
        Header plain = *header;
        plain.size = quint32(body.size());
        frames = wantedFrames(plain, [&body](quint32 offset, quint32 count) {
            return QByteArrayView(body).sliced(qMin<qsizetype>(offset, body.size())).first(
                qMin<qsizetype>(count, qMax<qsizetype>(0, body.size() - offset)));
        });
    } else {
        frames = wantedFrames(*header, readRaw);
    }
    return decode(*header, frames);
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
    if (file.size < HeaderSize)
        return std::nullopt;
    try {
        char headerBytes[HeaderSize];
        if (file.readAt(0, headerBytes, HeaderSize) != HeaderSize)
            return std::nullopt;
        const std::optional<Header> header = fittingHeader(headerBytes, quint64(file.size - HeaderSize));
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
                window.resize(file.readAt(qint64(HeaderSize) + offset, window.data(), length));
                windowStart = offset;
            }
            const qsizetype from = qMin<qsizetype>(offset - windowStart, window.size());
            return QByteArrayView(window).sliced(from).first(qMin<qsizetype>(count, window.size() - from));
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
        const qsizetype from = qMin<qsizetype>(offset, body.size());
        return QByteArrayView(body).sliced(from).first(qMin<qsizetype>(count, body.size() - from));
    });
}

} // namespace id3v2
