// The file-name fallback: the naming habits it understands, the folder step, and the helpers.
#include "player/tags/TagsFromFilename.h"
#include "player/common/TrimSpaces.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char *path;
    const char *title;
    const char *artist;
    const char *album;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.path; }

class TagsFromFilenameTable : public ::testing::TestWithParam<NameCase> {};

// Fields as a reader hands them out: trimmed of spaces.
TEST_P(TagsFromFilenameTable, GivesTitleArtistAlbum)
{
    const NameCase &c = GetParam();
    const TagFields f = TagsFromFilename(QString::fromUtf8(c.path));
    EXPECT_EQ(common::trimSpaces(f.Title), QString::fromUtf8(c.title));
    EXPECT_EQ(common::trimSpaces(f.Artist), QString::fromUtf8(c.artist));
    EXPECT_EQ(common::trimSpaces(f.Album), QString::fromUtf8(c.album));
    EXPECT_TRUE(f.Comment.isEmpty());
    EXPECT_TRUE(f.Year.isEmpty());
    EXPECT_TRUE(f.Genre.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    NamingHabits, TagsFromFilenameTable,
    ::testing::Values(
        NameCase{"/Music/01_some_title.mp3", "01 some title", "", ""},
        NameCase{"/Music/Title.mp3", "Title", "", ""},
        NameCase{"/Music/Artist - 01 - Title.mp3", "Title", "Artist", ""},
        NameCase{"/Artist - Album - 03 - Title.mp3", "Title", "Artist", "Album"},
        NameCase{"/Artist - Title.mp3", "", "Artist", "Title"},
        NameCase{"/Music/Artist - Title.mp3", "", "Music", "Artist"},
        NameCase{"/Music/Artist/03 - Title.mp3", "Title", "Artist", ""},
        NameCase{"/Music/01 - Artist - Title.mp3", "Artist", "Music", "Title"},
        NameCase{"/Name (remix).mp3", "", "Name remix", ""},
        NameCase{"/Music/Name (remix).mp3", "", "Music", "Name (remix)"},
        NameCase{"/(Artist) Title.mp3", "Title", "Artist", ""},
        NameCase{"/Music/(Artist) - Title.mp3", "Title", "Artist", ""},
        NameCase{"/(Artist) Title - Album.mp3", "Title", "Artist", "Album"},
        NameCase{"/Music/Hip-Hop Song.mp3", "", "Music", "Hip-Hop Song"},
        NameCase{"/a/b/c/Song Name.mp3", "", "a", "b"},
        // Edge cases.
        NameCase{"/Music/.mp3", "", "", ""},
        NameCase{"/01 - 02.mp3", "", "", ""},
        NameCase{"/Music/(A) - B - C - D.mp3", "", "A", "B"},
        NameCase{"/(Artist) -", "", "Artist", ""},
        NameCase{"/Music/(Artist) -.mp3", "", "Music", "(Artist) -"},
        // A last component without ".": the whole component is the name.
        NameCase{"/x.mp3/Artist - 01 - Title", "Title", "Artist", ""},
        NameCase{"/x.mp3/Plain_Name", "Plain Name", "", ""},
        // "(" without ")": no artist, the whole name is the title.
        NameCase{"/Music/(Live at home.mp3", "(Live at home", "", ""},
        NameCase{"/Music/(Live_at_home.mp3", "(Live at home", "", ""},
        // Numbers in other forms count as numbers too; the part after one is the title.
        NameCase{"/Band - 2.5 - Song.mp3", "Song", "Band", ""},
        NameCase{"/Band - -1e3 - Song.mp3", "Song", "Band", ""},
        NameCase{"/Band - 1e - Song.mp3", "", "Band", "1e"},
        NameCase{"/Band - . - Song.mp3", "", "Band", "."},
        // Comparisons are exact: "_" and "-" rules do not depend on case, dots in folders don't cut.
        NameCase{"/Mus.ic/Some_Song.MP3", "Some Song", "", ""},
        NameCase{"/Ünïcødé - 07 - Tïtlé ☃.mp3", "Tïtlé ☃", "Ünïcødé", ""}));

// Texts are stored as cut, spaces included; the no-space form keeps outer underscores as spaces.
TEST(TagsFromFilename, KeepsTextsUntrimmed)
{
    EXPECT_EQ(TagsFromFilename("/Music/_x_.mp3").Title, QStringLiteral(" x "));

    const TagFields dashed = TagsFromFilename("/Artist - Album - 03 - Title.mp3");
    EXPECT_EQ(dashed.Artist, QStringLiteral("Artist "));
    EXPECT_EQ(dashed.Album, QStringLiteral("Album "));
    EXPECT_EQ(dashed.Title, QStringLiteral("Title"));

    const TagFields parenthesis = TagsFromFilename("/(Artist) Title - Album.mp3");
    EXPECT_EQ(parenthesis.Title, QStringLiteral("Title "));
    EXPECT_EQ(parenthesis.Album, QStringLiteral(" Album"));
}

// Only spaces are trimmed: a tab is part of the name and keeps the no-space form.
TEST(TagsFromFilename, TabsAreNotSpaces)
{
    EXPECT_EQ(TagsFromFilename("/Music/\tA-B\t.mp3").Title, QStringLiteral("\tA-B\t"));
}

// A backslash is an ordinary character in a POSIX name, not a folder separator.
TEST(TagsFromFilename, BackslashIsPartOfTheName)
{
    EXPECT_EQ(TagsFromFilename("/Music/AC\\DC.mp3").Title, QStringLiteral("AC\\DC"));
}

// The folder step ends at the root however deep the path is.
TEST(TagsFromFilename, DeepPathsEnd)
{
    QString path;
    for (int i = 0; i < 200; ++i)
        path += QStringLiteral("/d%1").arg(i);
    const TagFields f = TagsFromFilename(path + QStringLiteral("/No Title Here.mp3"));
    EXPECT_EQ(common::trimSpaces(f.Artist), QStringLiteral("d0"));
    EXPECT_EQ(common::trimSpaces(f.Album), QStringLiteral("d1"));
    EXPECT_TRUE(f.Title.isEmpty());
    // Doubled slashes: the folder step still only removes one "/" at a time.
    EXPECT_TRUE(TagsFromFilename("//a b.mp3").Title.isEmpty());
}

struct CountCase {
    const char *text;
    const char *separator;
    int count;
};

class CountSeparatorsTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountSeparatorsTable, CountsPiecesLessOne)
{
    const CountCase &c = GetParam();
    EXPECT_EQ(CountSeparators(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), c.count)
        << c.text << " / " << c.separator;
}

INSTANTIATE_TEST_SUITE_P(Cases, CountSeparatorsTable,
                         ::testing::Values(CountCase{"", " ", 0}, CountCase{"abc", " ", 0},
                                           CountCase{"a b c", " ", 2}, CountCase{" ", " ", 1},
                                           CountCase{"a-b-c-d", "-", 3}, CountCase{"---", "--", 1},
                                           CountCase{"a - b - c", "- ", 2},
                                           CountCase{"A-a", "a", 1}, CountCase{"abc", "", 0}));

TEST(JoinFolderName, FoldsTheLastFolderIntoTheName)
{
    EXPECT_EQ(JoinFolderName("/Music/Artist/03 - Title.mp3"),
              QStringLiteral("/Music/Artist - 03 - Title.mp3"));
    EXPECT_EQ(JoinFolderName("/Music /  Name .mp3"), QStringLiteral("/Music - Name .mp3"));
    EXPECT_EQ(JoinFolderName("/Music/Name.mp3"), QStringLiteral("/Music - Name.mp3"));
    EXPECT_EQ(JoinFolderName("/Name.mp3"), QStringLiteral(" - Name.mp3"));
}

} // namespace
