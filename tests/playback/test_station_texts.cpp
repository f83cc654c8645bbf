// What a station's song shows as: the title and artist the song label, the caption and the
// desktop's controls take from what the stream tells (an ICY StreamTitle, an Ogg stream's tags).
#include "player/playback/StationDisplay.h"

#include <gtest/gtest.h>

namespace {

// The rows of the table fill these fields by position, so their order here must match the rows.
struct Case
{
    const char *name;
    StreamNews news;
    StationSongTexts shown;
};

TEST(StationTexts, TheSongOnNowAsTitleAndArtist)
{
    // Stands in wherever the station gives no name: as the title when no song is told either, as
    // the artist in the last case.
    const QString row = QStringLiteral("http://radio.example/live");
    // The artist is empty unless given, as with an ICY title, which holds both in one string.
    const auto news = [](const char *station, const char *title, const char *artist = "") {
        StreamNews n;
        n.station = QString::fromUtf8(station);
        n.title = QString::fromUtf8(title);
        n.artist = QString::fromUtf8(artist);
        return n;
    };
    // "A - B - C" splits at its first " - " into artist "A" and title "B - C"; " - Title" would
    // leave the artist empty, so it stays whole.
    const Case cases[] = {
        {"nothing told yet: the row's title and Radio", news("", ""), {row, "Radio", false}},
        {"a name, no song yet", news("Jazz FM", ""), {"Jazz FM", "Radio", false}},
        {"an ICY title in the usual form", news("Jazz FM", "Miles Davis - So What"), {"So What", "Miles Davis", true}},
        {"split at the first dash only", news("X", "A - B - C"), {"B - C", "A", true}},
        {"no dash: the station stands for the artist", news("Jazz FM", "Station jingle"), {"Station jingle", "Jazz FM", false}},
        {"a dash at an end is no split", news("X", " - Title"), {" - Title", "X", false}},
        {"a dash with no title after it", news("X", "Artist - "), {"Artist - ", "X", false}},
        {"a hyphen without blanks", news("X", "Jay-Z"), {"Jay-Z", "X", false}},
        {"an Ogg stream's own artist wins", news("X", "So What", "Miles Davis"), {"So What", "Miles Davis", true}},
        {"without a name, the row's title", news("", "Jingle"), {"Jingle", row, false}},
    };
    for (const Case &c : cases) {
        const StationSongTexts shown = StationTexts(c.news, row);
        EXPECT_EQ(shown.title, c.shown.title) << c.name;
        EXPECT_EQ(shown.artist, c.shown.artist) << c.name;
        // Tells an artist the stream gave from a fallback: "Station jingle" shows "Jazz FM" as its
        // artist, but with false.
        EXPECT_EQ(shown.artistTold, c.shown.artistTold) << c.name;
    }
}

} // namespace
