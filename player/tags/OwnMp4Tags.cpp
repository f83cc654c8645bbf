#include "player/tags/OwnMp4Tags.h"

#include "player/tags/OwnTagBytes.h"

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevectorstream.h>

#include <algorithm>
#include <array>
#include <vector>

namespace owntags {

namespace {

constexpr int MaxBoxesWalked = 4096; // MP4 boxes on one level; real files have a handful

// What a reader wants: the three texts, or the pictures.
enum class Want { Texts, Pictures };


struct Box
{
    qint64 start = 0;
    qint64 size = 0;  // the whole box
    qint64 body = 0;
    QByteArray type;
};

// The boxes between from and end, in order, up to the first that runs past end (a damaged file:
// what follows it cannot be found).
std::vector<Box> boxes(const tags::ByteSource &source, qint64 from, qint64 end)
{
    std::vector<Box> found;
    qint64 at = from;
    while (at + 8 <= end && int(found.size()) < MaxBoxesWalked) {
        const QByteArray header = source.read(at, 16);
        if (header.size() < 8)
            break;
        Box box{at, be32(header.constData()), at + 8, header.mid(4, 4)};
        if (box.size == 1) {
            if (header.size() < 16)
                break;
            box.size = qint64(quint64(be32(header.constData() + 8)) << 32 | be32(header.constData() + 12));
            box.body = at + 16;
        } else if (box.size == 0) {
            box.size = end - at;  // to the end
        }
        if (box.size < box.body - at || box.size > end - at)
            break;
        found.push_back(box);
        at += box.size;
    }
    return found;
}

std::optional<Box> child(const tags::ByteSource &source, const Box &parent, qint64 skip, const char *type)
{
    for (const Box &box : boxes(source, parent.body + skip, parent.start + parent.size))
        if (box.type == type)
            return box;
    return std::nullopt;
}

TagLib::ByteVector boxBytes(const char *type, const TagLib::ByteVector &body)
{
    TagLib::ByteVector bytes = TagLib::ByteVector::fromUInt(body.size() + 8);
    bytes.append(TagLib::ByteVector(type, 4));
    bytes.append(body);
    return bytes;
}

// The items of moov/udta/meta/ilst that are wanted and small enough, copied into a file of their
// own (moov/udta/meta/ilst and nothing else) that TagLib reads from memory; nothing when the file
// has no such list. Only the first item of each wanted kind that fits is taken (the title, artist
// and album items, or the cover item), so a list that repeats an item thousands of times costs one.
std::optional<TagLib::ByteVector> itemFile(const tags::ByteSource &source, Want want)
{
    std::optional<Box> moov;
    for (const Box &box : boxes(source, 0, source.size))
        if (box.type == "moov") {
            moov = box;
            break;
        }
    if (!moov)
        return std::nullopt;
    const std::optional<Box> udta = child(source, *moov, 0, "udta");
    if (!udta)
        return std::nullopt;
    std::optional<Box> meta = child(source, *udta, 0, "meta");
    if (!meta)
        return std::nullopt;
    // "meta" is a full box (four bytes of version and flags before its children), except in some
    // QuickTime writers' files, where the handler box follows at once.
    const qint64 skip = source.read(meta->body + 4, 4) == "hdlr" ? 0 : 4;
    const std::optional<Box> ilst = child(source, *meta, skip, "ilst");
    if (!ilst)
        return std::nullopt;
    static const std::array<QByteArray, 3> textItems = {QByteArray("\xA9nam"), QByteArray("\xA9" "ART"),
                                                        QByteArray("\xA9" "alb")};
    std::vector<QByteArray> taken;
    TagLib::ByteVector items;
    for (const Box &item : boxes(source, ilst->body, ilst->start + ilst->size)) {
        const bool wanted = want == Want::Pictures
                                ? item.type == "covr"
                                : std::find(textItems.begin(), textItems.end(), item.type) != textItems.end();
        const qint64 most = want == Want::Pictures ? MaxPictureBytes + 4096 : MaxFieldBytes + 64;
        if (!wanted || item.size > most || std::find(taken.begin(), taken.end(), item.type) != taken.end())
            continue;
        taken.push_back(item.type);
        items.append(vector(source.read(item.start, qsizetype(item.size))));
    }
    const TagLib::ByteVector meta4 = TagLib::ByteVector::fromUInt(0) + boxBytes("ilst", items);
    return boxBytes("moov", boxBytes("udta", boxBytes("meta", meta4)));
}

template <typename Read>
auto withMp4Tag(const tags::ByteSource &source, Want want, Read read) -> decltype(read(std::declval<TagLib::MP4::Tag &>()))
{
    const std::optional<TagLib::ByteVector> bytes = itemFile(source, want);
    if (!bytes)
        return std::nullopt;
    TagLib::ByteVectorStream stream(*bytes);
    TagLib::MP4::File file(&stream, false);
    if (!file.isValid() || !file.tag())
        return std::nullopt;
    return read(*file.tag());
}

} // namespace

std::optional<OwnTexts> Mp4Texts(const tags::ByteSource &source)
{
    return withMp4Tag(source, Want::Texts, [](TagLib::MP4::Tag &tag) -> std::optional<OwnTexts> {
        if (tag.isEmpty())
            return std::nullopt;
        return OwnTexts{text(tag.title()), text(tag.artist()), text(tag.album())};
    });
}

std::optional<Picture> Mp4Picture(const tags::ByteSource &source)
{
    return withMp4Tag(source, Want::Pictures, [](TagLib::MP4::Tag &tag) -> std::optional<Picture> {
        if (!tag.contains("covr"))
            return std::nullopt;
        for (const TagLib::MP4::CoverArt &cover : tag.item("covr").toCoverArtList()) {
            if (cover.data().isEmpty())
                continue;
            const char *type = cover.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                               : cover.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                               : cover.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                               : cover.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                                                               : "";
            return Picture{QByteArray(cover.data().data(), qsizetype(cover.data().size())), QString::fromLatin1(type)};
        }
        return std::nullopt;
    });
}

} // namespace owntags
