#include "player/tags/OwnTags.h"

#include "player/tags/Id3v2Texts.h"
#include "player/tags/OwnMp4Tags.h"
#include "player/tags/OwnTagBytes.h"

#include <taglib/flacpicture.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

namespace owntags {

namespace {

// Walks end here, whatever the file claims: real files have a handful of each.
constexpr int MaxBlocksWalked = 1024;      // FLAC metadata blocks
constexpr int MaxPagesWalked = 1 << 16;    // Ogg pages (a 100 MB picture spans about 1,600)
constexpr quint32 MaxFieldsWalked = 100000;

// A picture's field, base64 in an Ogg comment: a third larger than the picture.
constexpr qsizetype MaxPictureFieldBytes = MaxPictureBytes / 3 * 4 + 4096;

// What one file may cost in all, however many fields, blocks or items it repeats: the bytes kept
// of one text key (a few values joined, more than a row shows), and the bytes of pictures read
// (room for a second picture when the first is not the front cover; the walk ends at the front
// cover).
constexpr qint64 MaxKeptTextBytes = 4 * 4096;
constexpr qint64 MaxKeptPictureBytes = 2 * MaxPictureFieldBytes;

quint32 le32(const char *p)
{
    const auto b = [p](int i) { return quint32(static_cast<unsigned char>(p[i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// A run of bytes read front to back: a range of the file, or the bytes of one Ogg packet.
class Stream
{
public:
    virtual ~Stream() = default;
    // Up to n bytes; fewer only at the end.
    virtual qsizetype read(char *into, qsizetype n) = 0;
    // Skips n bytes; false when fewer were left.
    virtual bool skip(qint64 n) = 0;

    bool readExactly(QByteArray &into, qsizetype n)
    {
        into.resize(n);
        return read(into.data(), n) == n;
    }
};

class RangeStream : public Stream
{
public:
    RangeStream(const tags::ByteSource &source, qint64 from, qint64 length)
        : source_(source), at_(from), end_(qMin(from + length, source.size))
    {
    }
    qsizetype read(char *into, qsizetype n) override
    {
        const qsizetype count = qsizetype(qMax<qint64>(0, qMin<qint64>(n, end_ - at_)));
        const qsizetype got = count > 0 ? source_.readAt(at_, into, count) : 0;
        at_ += got;
        return got;
    }
    bool skip(qint64 n) override
    {
        if (n > end_ - at_) {
            at_ = end_;
            return false;
        }
        at_ += n;
        return true;
    }

private:
    const tags::ByteSource &source_;
    qint64 at_;
    qint64 end_;
};

// ---- Vorbis comments (FLAC, Ogg) ----

// What a walk of a Vorbis comment keeps: it is asked about each field by its key and length before
// the field is read, and given each field it wanted; it says when it wants no more.
class CommentKeeper
{
public:
    virtual ~CommentKeeper() = default;
    virtual bool wants(const QByteArray &key, quint32 length) = 0;
    virtual bool take(QByteArray field) = 0;  // false: nothing more is wanted
};

// Walks a Vorbis comment (vendor, count, then "KEY=value" fields, each after its length) field by
// field, handing the keeper the fields it wants; a field it does not want is skipped by its length
// without being read. False when the comment ends before the fields it counts (damage).
bool walkComment(Stream &in, CommentKeeper &keeper)
{
    QByteArray word;
    if (!in.readExactly(word, 4) || !in.skip(le32(word.constData())) || !in.readExactly(word, 4))
        return false;
    // A count no real comment reaches is damage too.
    const quint32 count = le32(word.constData());
    if (count > MaxFieldsWalked)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        if (!in.readExactly(word, 4))
            return false;
        const quint32 length = le32(word.constData());
        // The key first: what is not wanted is passed over unread.
        QByteArray field;
        const qsizetype head = qsizetype(qMin<quint32>(length, 32));
        if (!in.readExactly(field, head))
            return false;
        const qsizetype equals = field.indexOf('=');
        const QByteArray key = equals > 0 ? field.left(equals).toUpper() : QByteArray();
        if (!keeper.wants(key, length)) {
            if (!in.skip(qint64(length) - head))
                return false;
            continue;
        }
        QByteArray rest;
        if (!in.readExactly(rest, qsizetype(length) - head))
            return false;
        if (!keeper.take(field + rest))
            return true;
    }
    return true;
}

// The title, artist and album fields of a comment, rebuilt into a comment of their own for TagLib to
// decode; empty when there are none, or the comment is damaged (as TagLib's own parser has it).
//
// A key may be given many times (TagLib joins the values of one key); what one file may cost is
// bounded, not only each field: a key's first field is kept, and its later ones only while the
// bytes kept for it stay within MaxKeptTextBytes, so a comment of hundreds of large titles costs
// one of them.
TagLib::ByteVector textComment(Stream &in)
{
    struct Texts : CommentKeeper
    {
        std::vector<QByteArray> kept;
        std::array<qint64, 3> spent{};  // per key: TITLE, ARTIST, ALBUM

        static int slot(const QByteArray &key) { return key == "TITLE" ? 0 : key == "ARTIST" ? 1 : key == "ALBUM" ? 2 : -1; }
        bool wants(const QByteArray &key, quint32 length) override
        {
            const int at = slot(key);
            return at >= 0 && qint64(length) <= MaxFieldBytes
                   && (spent[size_t(at)] == 0 || spent[size_t(at)] + qint64(length) <= MaxKeptTextBytes);
        }
        bool take(QByteArray field) override
        {
            spent[size_t(slot(field.left(field.indexOf('=')).toUpper()))] += field.size();
            kept.push_back(std::move(field));
            return true;
        }
    } texts;
    if (!walkComment(in, texts) || texts.kept.empty())
        return {};
    TagLib::ByteVector comment = TagLib::ByteVector::fromUInt(0, false);  // no vendor
    comment.append(TagLib::ByteVector::fromUInt(uint(texts.kept.size()), false));
    for (const QByteArray &field : texts.kept) {
        comment.append(TagLib::ByteVector::fromUInt(uint(field.size()), false));
        comment.append(vector(field));
    }
    return comment;
}

std::optional<OwnTexts> textsOfComment(const TagLib::ByteVector &comment)
{
    if (comment.isEmpty())
        return std::nullopt;
    const TagLib::Ogg::XiphComment tag(comment);
    return OwnTexts{text(tag.title()), text(tag.artist()), text(tag.album())};
}

// A FLAC picture block's contents (also what an Ogg comment's METADATA_BLOCK_PICTURE holds).
struct Pictures
{
    std::optional<Picture> front;
    std::optional<Picture> first;
    qint64 spent = 0;  // bytes of picture blocks read so far

    // Whether a block of this many bytes is still to be read: not once the front cover is there,
    // nor past what one file may cost (the first block, whatever its size, always is).
    bool wants(qint64 length)
    {
        if (front || (spent > 0 && spent + length > MaxKeptPictureBytes))
            return false;
        spent += length;
        return true;
    }

    void take(const TagLib::ByteVector &block)
    {
        if (block.isEmpty())
            return;
        TagLib::FLAC::Picture picture;
        if (!picture.parse(block) || picture.data().isEmpty() || qsizetype(picture.data().size()) > MaxPictureBytes)
            return;
        Picture taken{QByteArray(picture.data().data(), qsizetype(picture.data().size())), text(picture.mimeType())};
        if (picture.type() == TagLib::FLAC::Picture::FrontCover && !front)
            front = taken;
        if (!first)
            first = std::move(taken);
    }
    // The METADATA_BLOCK_PICTURE fields of a comment, each decoded as it is read: the walk ends
    // at the front cover, and no field is read past what one file may cost.
    void takeComment(Stream &in)
    {
        struct Fields : CommentKeeper
        {
            explicit Fields(Pictures &pictures) : pictures(pictures) {}
            bool wants(const QByteArray &key, quint32 length) override
            {
                return key == "METADATA_BLOCK_PICTURE" && qint64(length) <= MaxPictureFieldBytes && pictures.wants(length);
            }
            bool take(QByteArray field) override
            {
                const qsizetype equals = field.indexOf('=');
                const QByteArray base64 = field.sliced(equals + 1);
                field.clear();
                pictures.take(TagLib::ByteVector::fromBase64(vector(base64)));
                return !pictures.front;
            }
            Pictures &pictures;
        } fields(*this);
        walkComment(in, fields);
    }
    std::optional<Picture> best() const { return front ? front : first; }
};

// ---- FLAC ----

struct FlacBlock
{
    bool last;
    int type;
    qint64 body;
    qint64 length;
};

// Walks the metadata blocks of a FLAC stream at `at` ("fLaC" there), calling visit for each; a
// block running past the end of the file ends the walk unvisited (a file cut in its audio keeps
// every block).
bool walkFlacBlocks(const tags::ByteSource &source, qint64 at, const std::function<void(const FlacBlock &)> &visit)
{
    if (source.read(at, 4) != "fLaC")
        return false;
    at += 4;
    for (int walked = 0; walked < MaxBlocksWalked; ++walked) {
        const QByteArray header = source.read(at, 4);
        if (header.size() < 4)
            break;
        const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(header[i])); };
        const FlacBlock block{(byte(0) & 0x80) != 0, int(byte(0) & 0x7F), at + 4,
                              qint64(byte(1) << 16 | byte(2) << 8 | byte(3))};
        if (block.type == 127 || block.body + block.length > source.size)
            break;  // not a block type, or cut: damaged
        visit(block);
        at = block.body + block.length;
        if (block.last || at > source.size)
            break;
    }
    return true;
}

std::optional<OwnTexts> flacTexts(const tags::ByteSource &source)
{
    const qint64 id3v2Length = id3v2::TagLength(source);
    std::optional<OwnTexts> texts;
    walkFlacBlocks(source, id3v2Length, [&](const FlacBlock &block) {
        if (block.type != 4 || texts)
            return;
        RangeStream in(source, block.body, block.length);
        texts = textsOfComment(textComment(in));
    });
    if ((!texts || texts->title.isEmpty()) && id3v2Length > 0)
        if (std::optional<Id3v2Texts> id3 = id3v2::ReadId3v2(source); id3 && !id3->title.isEmpty())
            return OwnTexts{id3->title, id3->artist, id3->album};
    return texts;
}

std::optional<Picture> flacPicture(const tags::ByteSource &source)
{
    Pictures pictures;
    walkFlacBlocks(source, id3v2::TagLength(source), [&](const FlacBlock &block) {
        if (block.type == 6 && block.length <= MaxPictureBytes + 4096) {
            if (pictures.wants(block.length))
                pictures.take(vector(source.read(block.body, qsizetype(block.length))));
        } else if (block.type == 4) {
            RangeStream in(source, block.body, block.length);
            pictures.takeComment(in);
        }
    });
    return pictures.best();
}

// ---- Ogg ----

// The packets of an Ogg file's first logical stream, read through its pages: the stream is a run of
// segments, and a segment shorter than 255 bytes ends a packet. Pages of other streams are passed
// over; a page that is not where the last one said (no "OggS", another version) ends the stream.
class OggPackets : public Stream
{
public:
    explicit OggPackets(const tags::ByteSource &source) : source_(source) {}

    // Moves to the start of the next packet (skipping what is left of this one).
    bool nextPacket()
    {
        while (!(left_ == 0 && endsPacket_)) {
            if (left_ > 0) {
                at_ += left_;
                left_ = 0;
            } else if (!nextSegment()) {
                return false;
            }
        }
        return nextSegment();
    }

    qsizetype read(char *into, qsizetype n) override
    {
        qsizetype got = 0;
        while (got < n) {
            if (left_ == 0) {
                if (endsPacket_ || !nextSegment())
                    return got;
                continue;
            }
            const qsizetype take = qsizetype(qMin<qint64>(left_, n - got));
            const qsizetype read = source_.readAt(at_, into + got, take);
            at_ += read;
            left_ -= read;
            got += read;
            if (read < take) {
                left_ = 0;
                endsPacket_ = true;  // the file ends inside the page
                return got;
            }
        }
        return got;
    }

    bool skip(qint64 n) override
    {
        while (n > 0) {
            if (left_ == 0) {
                if (endsPacket_ || !nextSegment())
                    return false;
                continue;
            }
            const qint64 take = qMin<qint64>(left_, n);
            at_ += take;
            left_ -= take;
            n -= take;
        }
        return true;
    }

private:
    bool nextSegment()
    {
        while (++segment_ >= lacing_.size()) {
            if (!nextPage())
                return false;
        }
        left_ = static_cast<unsigned char>(lacing_[segment_]);
        endsPacket_ = left_ < 255;
        at_ = starts_[size_t(segment_)];
        return true;
    }

    bool nextPage()
    {
        while (pages_++ < MaxPagesWalked) {
            const QByteArray header = source_.read(page_, 27);
            if (header.size() < 27 || !header.startsWith("OggS") || header[4] != '\0')
                return false;
            const int count = static_cast<unsigned char>(header[26]);
            const QByteArray lacing = source_.read(page_ + 27, count);
            if (lacing.size() < count)
                return false;
            const quint32 serial = le32(header.constData() + 14);
            qint64 at = page_ + 27 + count;
            if (!serialKnown_) {
                serial_ = serial;
                serialKnown_ = true;
            }
            std::vector<qint64> starts;
            starts.reserve(size_t(count));
            for (const char length : lacing) {
                starts.push_back(at);
                at += static_cast<unsigned char>(length);
            }
            page_ = at;
            if (serial != serial_)
                continue;
            lacing_ = lacing;
            starts_ = std::move(starts);
            segment_ = -1;
            return true;
        }
        return false;
    }

    const tags::ByteSource &source_;
    qint64 page_ = 0;  // where the next page begins
    int pages_ = 0;
    quint32 serial_ = 0;
    bool serialKnown_ = false;
    QByteArray lacing_;
    std::vector<qint64> starts_;
    qsizetype segment_ = -1;
    qint64 at_ = 0;    // the next byte of the current segment
    qint64 left_ = 0;  // bytes of it not yet read
    bool endsPacket_ = true;
};

enum class OggCodec { Unknown, Vorbis, Opus, Flac };

// Reads the first packet and says what the stream holds.
OggCodec oggCodec(OggPackets &packets)
{
    QByteArray head;
    if (!packets.nextPacket() || !packets.readExactly(head, 8))
        return OggCodec::Unknown;
    if (head.startsWith("\x01vorbis"))
        return OggCodec::Vorbis;
    if (head == "OpusHead")
        return OggCodec::Opus;
    if (head.startsWith("\x7F" "FLAC"))
        return OggCodec::Flac;
    return OggCodec::Unknown;
}

// Visits the comment (and, for Ogg FLAC, every picture block) of the stream: `comment` is called
// with the packets positioned at the comment's first byte, `picture` with a picture block's bytes.
void walkOggHeaders(const tags::ByteSource &source, const std::function<void(Stream &)> &comment,
                    const std::function<void(OggPackets &, qint64 length)> &picture)
{
    OggPackets packets(source);
    QByteArray head;
    switch (oggCodec(packets)) {
    case OggCodec::Vorbis:
        if (packets.nextPacket() && packets.readExactly(head, 7) && head == "\x03vorbis")
            comment(packets);
        return;
    case OggCodec::Opus:
        if (packets.nextPacket() && packets.readExactly(head, 8) && head == "OpusTags")
            comment(packets);
        return;
    case OggCodec::Flac:
        // Each header packet after the first is one metadata block, header and all.
        for (int walked = 0; walked < MaxBlocksWalked && packets.nextPacket() && packets.readExactly(head, 4);
             ++walked) {
            const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(head[i])); };
            const int type = int(byte(0) & 0x7F);
            if (type == 4)
                comment(packets);
            else if (type == 6)
                picture(packets, qint64(byte(1) << 16 | byte(2) << 8 | byte(3)));
            if (byte(0) & 0x80)
                break;
        }
        return;
    case OggCodec::Unknown: return;
    }
}

std::optional<OwnTexts> oggTexts(const tags::ByteSource &source)
{
    std::optional<OwnTexts> texts;
    walkOggHeaders(
        source, [&](Stream &in) { texts = textsOfComment(textComment(in)); },
        [](OggPackets &, qint64) {});
    return texts;
}

std::optional<Picture> oggPicture(const tags::ByteSource &source)
{
    Pictures pictures;
    walkOggHeaders(
        source, [&](Stream &in) { pictures.takeComment(in); },
        [&](OggPackets &in, qint64 length) {
            QByteArray block;
            if (length <= MaxPictureBytes + 4096 && pictures.wants(length) && in.readExactly(block, qsizetype(length)))
                pictures.take(vector(block));
        });
    return pictures.best();
}

} // namespace

Container ContainerOf(const tags::ByteSource &source)
{
    try {
        if (source.read(id3v2::TagLength(source), 4) == "fLaC")
            return Container::Flac;
        const QByteArray head = source.read(0, 8);
        if (head.startsWith("OggS"))
            return Container::Ogg;
        if (head.mid(4, 4) == "ftyp")
            return Container::Mp4;
    } catch (const std::runtime_error &) {
    }
    return Container::None;
}

std::optional<OwnTexts> ReadOwnTexts(const tags::ByteSource &source)
{
    try {
        switch (ContainerOf(source)) {
        case Container::Flac: return flacTexts(source);
        case Container::Ogg: return oggTexts(source);
        case Container::Mp4: return Mp4Texts(source);
        case Container::None: return std::nullopt;
        }
    } catch (const std::runtime_error &) {
        // The file became unreadable half way: as if it had no tag.
    }
    return std::nullopt;
}

std::optional<Picture> ReadOwnPicture(const tags::ByteSource &source)
{
    try {
        switch (ContainerOf(source)) {
        case Container::Flac: return flacPicture(source);
        case Container::Ogg: return oggPicture(source);
        case Container::Mp4: return Mp4Picture(source);
        case Container::None: return std::nullopt;
        }
    } catch (const std::runtime_error &) {
    }
    return std::nullopt;
}

} // namespace owntags
