// The file-name fallback: the naming habits it understands, the folder step, and the helpers.
#include "player/tags/TagsFromFilename.h"
#include "player/common/TrimSpaces.h"

#include "player/common/DecimalNumber.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <string>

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

namespace {

// ---- The same results on any path, however it is worked out ------------------------------------
//
// The rules written out as plainly as they read, one folder step after another, each step running
// afresh on the joined path. Slow on deep paths (every step reworks the whole joined name), but
// obviously right: the fallback must give exactly its results.
namespace plain {

void parenthesisForm(QString &w, TagFields &r)
{
    const qsizetype close = w.indexOf(QLatin1Char(')'));
    if (close < 0) {
        r.Title = w;
        return;
    }
    r.Artist = w.mid(1, close - 1);
    w = common::trimSpaces(w.mid(close + 1));
    if (w.startsWith(QLatin1Char('-')))
        r.Title = common::trimSpaces(w.mid(1));
    else if (const qsizetype q = w.indexOf(QLatin1Char('-')); q >= 0) {
        r.Album = w.mid(q + 1);
        r.Title = w.left(q);
    } else
        r.Title = w;
}

TagFields tags(const QString &path)
{
    TagFields r;
    QString w = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype dot = w.lastIndexOf(QLatin1Char('.')); dot >= 0)
        w.truncate(dot);
    w = common::trimSpaces(w);
    if (!w.contains(QLatin1Char(' '))) {
        r.Title = w.replace(QLatin1Char('_'), QLatin1Char(' '));
        return r;
    }
    w = common::trimSpaces(w.replace(QLatin1Char('_'), QLatin1Char(' ')));
    if (w.count(QLatin1Char('-')) < 3 && w.startsWith(QLatin1Char('('))) {
        parenthesisForm(w, r);
    } else {
        const QStringList parts = w.split(QStringLiteral("- "));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (common::isDecimalNumber(parts[i]))
                continue;
            if (r.Artist.isEmpty())
                r.Artist = parts[i];
            else if (i > 0 && common::isDecimalNumber(parts[i - 1])) {
                if (r.Title.isEmpty())
                    r.Title = parts[i];
            } else if (r.Album.isEmpty())
                r.Album = parts[i];
        }
    }
    r.Artist.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    if (r.Title.isEmpty() && !w.startsWith(QLatin1Char('('))
        && path.indexOf(QLatin1Char('/')) != path.lastIndexOf(QLatin1Char('/'))) {
        const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
        return tags(common::trimSpaces(path.left(last)) + QStringLiteral(" - ")
                    + common::trimSpaces(path.mid(last + 1)));
    }
    return r;
}

} // namespace plain

std::string show(const TagFields &f)
{
    return "title '" + f.Title.toStdString() + "' artist '" + f.Artist.toStdString() + "' album '"
           + f.Album.toStdString() + "'";
}

// Paths built from the pieces the rules react to: spaces, dashes with and without a space, numbers,
// underscores, dots, parentheses, empty and blank folder names, in every order.
TEST(TagsFromFilename, AgreesWithThePlainRulesOnManyPaths)
{
    const char *const pieces[] = {"",   " ",  "  ", "-",  "- ", " - ", "_",   "__", ".",  "..", "(",
                                  ")",  "01", "7",  "2.5", "1e3", "a",  "Ab", "x y", "(A)", "mp3", ".mp3",
                                  "+4", " -", "-_", "_-_", "(x", "y)", "- -", "-- ", "0 - ", " - 3"};
    constexpr int kPieces = int(sizeof pieces / sizeof *pieces);
    std::mt19937 random(20261222);
    const auto component = [&] {
        QString text;
        const int count = int(random() % 4);
        for (int i = 0; i < count; ++i)
            text += QString::fromLatin1(pieces[random() % kPieces]);
        return text;
    };
    int checked = 0;
    for (int round = 0; round < 100000; ++round) {
        QString path = random() % 3 == 0 ? QString() : QStringLiteral("/");
        const int folders = int(random() % 12);
        for (int i = 0; i < folders; ++i)
            path += component() + QLatin1Char('/');
        path += component();
        if (random() % 2 == 0)
            path += QStringLiteral(".mp3");
        const TagFields expected = plain::tags(path);
        const TagFields got = TagsFromFilename(path);
        ASSERT_TRUE(got.Title == expected.Title && got.Artist == expected.Artist && got.Album == expected.Album
                    && got.Comment.isEmpty() && got.Year.isEmpty() && got.Genre.isEmpty())
            << "path '" << path.toStdString() << "'\n  expected " << show(expected) << "\n  got      " << show(got);
        ++checked;
    }
    EXPECT_EQ(checked, 100000);
}

// Deep paths, where every folder is one more step.
TEST(TagsFromFilename, AgreesWithThePlainRulesOnDeepPaths)
{
    const struct
    {
        const char *name;
        const char *folder;  // %1: the folder's depth
        const char *file;
    } cases[] = {
        {"plain folders", "d%1", "No Title Here.mp3"},
        {"numbered folders", "%1", "Song Name.mp3"},
        {"numbers then a title", "%1", "01 - Title.mp3"},
        {"blank folders", " ", "a b.mp3"},
        {"dashed folders", "- %1 -", "x - y.mp3"},
        {"underscored folders", "_%1_", "x y"},
        {"dotted folders", "v%1.0", "no dot here"},
        {"parenthesised folders", "(%1)", "a b.mp3"},
    };
    for (const auto &c : cases) {
        QString path;
        for (int i = 0; i < 400; ++i)
        {
            const QString folder = QString::fromLatin1(c.folder);
            path += QLatin1Char('/') + (folder.contains(QLatin1String("%1")) ? folder.arg(i % 7 == 3 ? 100 + i : i) : folder);
        }
        path += QLatin1Char('/') + QString::fromLatin1(c.file);
        const TagFields expected = plain::tags(path);
        const TagFields got = TagsFromFilename(path);
        EXPECT_TRUE(got.Title == expected.Title && got.Artist == expected.Artist && got.Album == expected.Album)
            << c.name << "\n  expected " << show(expected) << "\n  got      " << show(got);
    }
}

} // namespace
