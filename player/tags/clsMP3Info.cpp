/*
 * Fills six texts from one source per file, the ID3v1 tag or else the path, and keeps them raw;
 * the getters trim on each call.
 */
#include "player/tags/clsMP3Info.h"

#include "player/common/TrimSpaces.h"
#include "player/tags/SongFile.h"
#include "player/tags/TagsFromFilename.h"

bool clsMP3Info::IsMP3File(const QString &path)
{
    // The folders count too, so "/x.mp3/a.wav" passes.
    return path.contains(QLatin1String(".mp3"), Qt::CaseInsensitive)
        || path.contains(QLatin1String(".mp2"), Qt::CaseInsensitive)
        || path.contains(QLatin1String(".mp1"), Qt::CaseInsensitive);
}

void clsMP3Info::setFilename(const QString &path)
{
    m_filename = path;
    // Cleared before the early returns and the read that may throw, so the previous file's texts
    // never stay under the new path.
    m_fields = TagFields{};
    if (!IsMP3File(path))
        return;

    const songfile::SongFile file(path);
    if (file.kind() == songfile::Kind::Missing)
        return;
    char block[songfile::Id3v1Size];
    // A tag with blank fields still wins; the path does not fill its gaps.
    m_fields = file.readId3v1(block) ? songfile::Id3v1Fields(block) : TagsFromFilename(m_filename);
}

QString clsMP3Info::Title() const { return common::trimSpaces(m_fields.Title); }
QString clsMP3Info::Artist() const { return common::trimSpaces(m_fields.Artist); }
QString clsMP3Info::Album() const { return common::trimSpaces(m_fields.Album); }
QString clsMP3Info::Year() const { return common::trimSpaces(m_fields.Year); }
QString clsMP3Info::Comment() const { return common::trimSpaces(m_fields.Comment); }
QString clsMP3Info::Genre() const { return common::trimSpaces(m_fields.Genre); }
