#include "player/tags/SongTexts.h"

#include "player/common/TextBound.h"
#include "player/common/TrimSpaces.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongFile.h"
#include "player/tags/TagsFromFilename.h"
#include "player/tags/clsMP3Info.h"

#include <optional>
#include <stdexcept>

namespace {

// The file name without its last four characters (".mp3"); a name too short for that is taken
// from its start.
QString fileNameTitle(const QString &path)
{
    const qsizetype p = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype length = path.size() - p - 4;
    return length < 0 ? path.mid(p) : path.mid(p, length);
}

std::optional<SongTexts> fromId3v2(const songfile::SongFile &file)
{
    std::optional<Id3v2Texts> tag = id3v2::ReadId3v2(file);
    if (!tag || tag->title.isEmpty())
        return std::nullopt;
    return SongTexts{std::move(tag->title), std::move(tag->artist), std::move(tag->album)};
}

// The names fallback's texts, trimmed as the ID3v1 reader hands them out.
SongTexts trimmed(const TagFields &fields)
{
    return SongTexts{common::trimSpaces(fields.Title), common::trimSpaces(fields.Artist),
                     common::trimSpaces(fields.Album)};
}

// Every row text is bounded, whatever the tag holds (an ID3v2 frame may hold 64 KB, a Vorbis
// comment several such fields joined).
SongTexts bounded(SongTexts texts)
{
    return SongTexts{common::boundedText(std::move(texts.title)), common::boundedText(std::move(texts.artist)),
                     common::boundedText(std::move(texts.album))};
}

SongTexts readTexts(const QString &path, bool preferId3v2)
{
    // The ID3v1 reader's rules: a name without ".mp3", ".mp2" or ".mp1", or no such file, gives no
    // texts at all.
    if (!clsMP3Info::IsMP3File(path))
        return {};
    const songfile::SongFile file(path);
    if (file.kind() == songfile::Kind::Missing)
        return {};

    if (preferId3v2)
        if (std::optional<SongTexts> texts = fromId3v2(file))
            return *std::move(texts);

    char block[songfile::Id3v1Size];
    const bool hasId3v1 = file.readId3v1(block);
    SongTexts id3v1;
    if (hasId3v1) {
        // Only the three texts a row may show are made, trimmed as the ID3v1 reader trims them.
        id3v1 = SongTexts{songfile::TrimmedId3v1Field(block, songfile::Id3v1TitleAt),
                          songfile::TrimmedId3v1Field(block, songfile::Id3v1ArtistAt),
                          songfile::TrimmedId3v1Field(block, songfile::Id3v1AlbumAt)};
        if (!id3v1.title.isEmpty())
            return id3v1;
    }
    if (!preferId3v2)
        if (std::optional<SongTexts> texts = fromId3v2(file))
            return *std::move(texts);
    return hasId3v1 ? id3v1 : trimmed(TagsFromFilename(path));
}

} // namespace

std::optional<SongTexts> Id3v2RowTexts(const QString &path, bool preferId3v2)
{
    try {
        if (!clsMP3Info::IsMP3File(path))
            return std::nullopt;
        const songfile::SongFile file(path);
        if (file.kind() == songfile::Kind::Missing)
            return std::nullopt;
        char block[songfile::Id3v1Size];
        if (!preferId3v2 && file.readId3v1(block)
            && !songfile::TrimmedId3v1Field(block, songfile::Id3v1TitleAt).isEmpty())
            return std::nullopt;
        if (std::optional<SongTexts> texts = fromId3v2(file))
            return bounded(*std::move(texts));
        return std::nullopt;
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

SongTexts Mp3SongTexts(const QString &path, bool preferId3v2)
{
    SongTexts texts;
    try {
        texts = readTexts(path, preferId3v2);
    } catch (const std::runtime_error &) {
        // A file that cannot be read is listed like a missing one: by its name. Playing it later is
        // the media engine's business.
        texts = SongTexts{};
    }
    if (texts.title.isEmpty())
        texts.title = fileNameTitle(path);
    return bounded(std::move(texts));
}

SongTexts TaggedSongTexts(const QString &path)
{
    try {
        const songfile::SongFile file(path);
        if (file.kind() == songfile::Kind::Regular) {
            std::optional<owntags::OwnTexts> own = owntags::ReadOwnTexts(tags::ByteSource::of(file));
            // A tag counts when it names the song, as an MP3's ID3v2 tag does.
            if (own && !own->title.isEmpty())
                return bounded(SongTexts{std::move(own->title), std::move(own->artist), std::move(own->album)});
        }
    } catch (const std::runtime_error &) {
        // A file that cannot be read is listed by its name; playing it is the engine's business.
    }
    SongTexts texts = trimmed(TagsFromFilename(path));
    if (texts.title.isEmpty()) {
        // The name without its extension (these types' names end in a dot and three or four letters).
        const qsizetype p = path.lastIndexOf(QLatin1Char('/')) + 1;
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        texts.title = dot > p ? path.mid(p, dot - p) : path.mid(p);
    }
    return bounded(std::move(texts));
}
