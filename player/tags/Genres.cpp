/*
 * Turns an ID3v1 genre number into its name by position in one "|"-joined string, which is split
 * on the first lookup and kept for later ones.
 */
#include "player/tags/Genres.h"

#include <QStringList>

// A name's position is its genre number, so inserting, removing or reordering one renames the
// genre of existing files. Each full row holds ten: "Rock", eighth in the second row, is 17. The
// last row's eight end at 147, which GenreCount must match.
const char GenreList[] =
    "Blues|Classic Rock|Country|Dance|Disco|Funk|Grunge|Hip-Hop|Jazz|Metal|"
    "New Age|Oldies|Other|Pop|R&B|Rap|Reggae|Rock|Techno|Industrial|"
    "Alternative|Ska|Death Metal|Pranks|Soundtrack|Euro-Techno|Ambient|Trip Hop|Vocal|Jazz+Funk|"
    "Fusion|Trance|Classical|Instrumental|Acid|House|Game|Sound Clip|Gospel|Noise|"
    "Alt. Rock|Bass|Soul|Punk|Space|Meditative|Instrumental Pop|Instrumental Rock|Ethnic|Gothic|"
    "Darkwave|Techno-Industrial|Electronic|Pop-Folk|Eurodance|Dream|Southern Rock|Comedy|Cult|Gangsta Rap|"
    "Top 40|Christian Rap|Pop/Punk|Jungle|Native American|Cabaret|New Wave|Phychedelic|Rave|Showtunes|"
    "Trailer|Lo-Fi|Tribal|Acid Punk|Acid Jazz|Polka|Retro|Musical|Rock & Roll|Hard Rock|"
    "Folk|Folk/Rock|National Folk|Swing|Fast-Fusion|Bebob|Latin|Revival|Celtic|Blue Grass|"
    "Avantegarde|Gothic Rock|Progressive Rock|Psychedelic Rock|Symphonic Rock|Slow Rock|Big Band|Chorus|Easy Listening|Acoustic|"
    "Humour|Speech|Chanson|Opera|Chamber Music|Sonata|Symphony|Booty Bass|Primus|Porn Groove|"
    "Satire|Slow Jam|Club|Tango|Samba|Folklore|Ballad|power Ballad|Rhythmic Soul|Freestyle|"
    "Duet|Punk Rock|Drum Solo|A Capella|Euro-House|Dance Hall|Goa|Drum & Bass|Club-House|Hardcore|"
    "Terror|indie|Brit Pop|Negerpunk|Polsk Punk|Beat|Christian Gangsta Rap|Heavy Metal|Black Metal|Crossover|"
    "Comteporary Christian|Christian Rock|Merengue|Salsa|Trash Metal|Anime|JPop|Synth Pop";

namespace {

// Split once: the reader looks genres up for thousands of files in a row.
const QStringList &genreTable()
{
    // Initialised once, even when threads race to the first call.
    static const QStringList table = QString::fromLatin1(GenreList).split(QLatin1Char('|'));
    return table;
}

} // namespace

QString GenreName(int index)
{
    const QStringList &table = genreTable();
    // The bound is the split list's own size, so 148 and the writer's "no genre" byte 255 both
    // give empty text.
    if (index < 0 || index >= table.size())
        return {};
    return table.at(index);
}
