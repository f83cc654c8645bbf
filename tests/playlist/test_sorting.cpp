// The five reorders. Expected orders come from the examples worked by hand and from a literal
// selection sort written here, comparison by comparison, as the procedure reads.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/RandomIndex.h"
#include "player/playlist/SelectionOrder.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <random>

namespace {

struct Song
{
    // The title comes first here, while PlaylistSong starts with the path. fill() puts the fields
    // in the other order, so the two kinds of braced rows cannot be exchanged.
    QString title, artist, path;
};

// Compares by character codes with case ignored and takes no account of the locale. The
// hand-written sorts below are therefore a fair measure only for texts where both orders agree,
// such as the plain letters used with them. Accented texts are tested against orders written out
// by hand instead.
bool greater(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) > 0;
}
// Needed beside greater() because "not greater" also covers "smaller". Titles may decide only when
// the artists are the same, as "Band" and "BAND" are.
bool equal(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The procedure as written: rows 1 ... N, the minimum held aside, replaced only by a strictly
// smaller key, then rows m and i swapped.
std::vector<Song> naiveRowSort(std::vector<Song> rows, bool byArtist)
{
    const int n = int(rows.size());
    // i and j count rows from 1 as the procedure does, hence the - 1 at every access. The scan
    // starts at i itself, which compares the row with its own copy and changes nothing.
    for (int i = 1; i <= n; ++i) {
        int m = i;
        // Held as a copy, because its slot is overwritten in the swap at the end of the pass.
        Song held = rows[size_t(i - 1)];
        for (int j = i; j <= n; ++j) {
            const Song &r = rows[size_t(j - 1)];
            // The comparison must stay strict: among equal keys the topmost one is then kept. By
            // artist, the title is looked at only on a tie.
            const bool replace = byArtist ? (greater(held.artist, r.artist)
                                             || (equal(held.artist, r.artist) && greater(held.title, r.title)))
                                          : greater(held.title, r.title);
            if (replace) {
                m = j;
                held = r;
            }
        }
        // Row i moves to m first, and then the held row goes to i. If nothing smaller was found, m
        // equals i and both lines put the same row back.
        rows[size_t(m - 1)] = rows[size_t(i - 1)];
        rows[size_t(i - 1)] = held;
    }
    return rows;
}

// The same procedure counted from 0 and keyed on the whole path. The list is taken by value, so
// the caller's own list stays as it was for later use.
QStringList naivePathSort(QStringList paths)
{
    const int n = int(paths.size());
    for (int i = 0; i < n; ++i) {
        QString p = paths[i];
        int a = i;
        // p follows the smallest path so far and a its place. An equal path does not replace it,
        // so the first one found wins.
        for (int j = i; j < n; ++j)
            if (greater(p, paths[j])) {
                p = paths[j];
                a = j;
            }
        paths[a] = paths[i];
        paths[i] = p;
    }
    return paths;
}

// Goes straight to the model, so titles and artists are exactly those given and no file is needed.
// It appends: a second call adds rows below the ones already there.
void fill(Playlist &playlist, const std::vector<Song> &songs)
{
    std::vector<PlaylistSong> rows;
    for (const Song &s : songs)
        rows.push_back(PlaylistSong{s.path, s.title, s.artist});
    playlist.model().Append(std::move(rows));
}

// Reads the rows back through the model's accessors, which count from 1, so that a sorted playlist
// can be set against the output of naiveRowSort().
std::vector<Song> songsOf(const PlaylistModel &m)
{
    std::vector<Song> songs;
    for (int n = 1; n <= m.Count(); ++n)
        songs.push_back({m.Title(n), m.Artist(n), m.Path(n)});
    return songs;
}

// The paths tell apart rows whose titles and artists are equal, which is where a wrong order would
// otherwise go unseen.
QStringList pathsOf(const std::vector<Song> &songs)
{
    QStringList paths;
    for (const Song &s : songs)
        paths << s.path;
    return paths;
}

TEST(SortByTitle, EqualKeysTakeTheFirstFoundFromTheTop)
{
    FakeHost host;
    Playlist playlist(host);
    // Pass 1 starts from b, takes A in row 2 and is not moved by the equal a in row 3, giving 2 1
    // 3 4. Pass 2 swaps b with a, giving 2 3 1 4.
    fill(playlist, {{"b", "", "/1.mp3"}, {"A", "", "/2.mp3"}, {"a", "", "/3.mp3"}, {"C", "", "/4.mp3"}});
    playlist.SortByTitle();
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/2.mp3", "/3.mp3", "/1.mp3", "/4.mp3"}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
}

TEST(SortByTitle, ASwapCarriesEqualKeysPastEachOther)
{
    FakeHost host;
    Playlist playlist(host);
    // Pass 1 swaps rows 1 and 3, which carries song1 below song2. Pass 2 finds two equal keys and
    // leaves them. A stable sort would give 3 1 2, so it cannot stand in for this procedure.
    fill(playlist, {{"B", "", "/song1.mp3"}, {"B", "", "/song2.mp3"}, {"A", "", "/song3.mp3"}});
    playlist.SortByTitle();
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/song3.mp3", "/song2.mp3", "/song1.mp3"}));
}

TEST(SortByArtist, GroupsByArtistThenTitleEmptyArtistsFirst)
{
    FakeHost host;
    Playlist playlist(host);
    fill(playlist, {{"b", "Band", "/1.mp3"}, {"a", "band", "/2.mp3"}, {"x", "Abba", "/3.mp3"},
                    {"z", "", "/4.mp3"},     {"a", "BAND", "/5.mp3"}, {"Y", "", "/6.mp3"}});
    playlist.SortByArtist();
    // By hand. Pass 1 from (Band, b)@1: (band, a)@2 is smaller by title, then (Abba)@3, ("", z)@4,
    // and ("", Y)@6 beats z: swap 1 and 6 -> 6 2 3 4 5 1. Pass 2 from (band, a): Abba@3, then
    // ("", z)@4: swap -> 6 4 3 2 5 1. Pass 3: Abba stays. Pass 4: (band, a)@4 equals (BAND, a)@5
    // and is not replaced. Pass 5: (BAND, a) before (Band, b).
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/6.mp3", "/4.mp3", "/3.mp3", "/2.mp3", "/5.mp3", "/1.mp3"}));
    // The same rows go through the hand-written sort. As the playlist has just matched the order
    // worked by hand, this also confirms naiveRowSort() itself, on which the random lists below
    // rely.
    EXPECT_EQ(pathsOf(songsOf(playlist.model())), pathsOf(naiveRowSort(
        {{"b", "Band", "/1.mp3"}, {"a", "band", "/2.mp3"}, {"x", "Abba", "/3.mp3"},
         {"z", "", "/4.mp3"},     {"a", "BAND", "/5.mp3"}, {"Y", "", "/6.mp3"}}, true)));
}

TEST(InPlaceSorts, MatchTheProcedureOnListsFullOfEqualKeys)
{
    // A fixed seed, so every run tests the same lists and a failure can be repeated.
    std::mt19937 gen(7);
    // With case ignored, the eight titles make five different keys and the five artists three.
    // That is at most 15 pairs, so the longer lists must hold many ties.
    const QStringList titles{"a", "A", "b", "B", "c", "", "Ab", "aB"};
    const QStringList artists{"", "x", "X", "y", "Y"};
    for (int size : {0, 1, 2, 3, 5, 17, 64, 301}) {
        for (bool byArtist : {false, true}) {
            std::vector<Song> songs;
            // Braced values are evaluated from left to right, so the title is drawn before the
            // artist with any compiler. The path carries the number k and is unique, which exposes
            // two equal songs in the wrong order.
            for (int k = 0; k < size; ++k)
                songs.push_back({titles[int(gen() % titles.size())], artists[int(gen() % artists.size())],
                                 QString("/s/%1.mp3").arg(k)});
            FakeHost host;
            Playlist playlist(host);
            fill(playlist, songs);
            // Set up after the list is filled, so that the notices of the append are not counted.
            QSignalSpy changed(&playlist.model(), &QAbstractItemModel::dataChanged);
            QSignalSpy reset(&playlist.model(), &QAbstractItemModel::modelReset);
            byArtist ? playlist.SortByArtist() : playlist.SortByTitle();
            const std::vector<Song> expected = naiveRowSort(songs, byArtist);
            const std::vector<Song> got = songsOf(playlist.model());
            // Stops here on a difference in length, since the loop below indexes both lists with
            // one counter.
            ASSERT_EQ(got.size(), expected.size());
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].path, expected[k].path) << size << " " << byArtist << " at " << k;
                EXPECT_EQ(got[k].title, expected[k].title);
                EXPECT_EQ(got[k].artist, expected[k].artist);
            }
            EXPECT_TRUE(invariantsHold(playlist.model()));
            // These sorts must change the rows in place: at most one change notice, none being
            // fine for a list with nothing to move, and no reset. SortByFilename() differs, as its
            // own test expects one reset.
            EXPECT_LE(changed.count(), 1);
            EXPECT_EQ(reset.count(), 0);
        }
    }
}

TEST(SelectionOrder, MatchesTheLiteralSelectionSort)
{
    std::mt19937 gen(11);
    for (int size : {0, 1, 2, 4, 9, 50, 500}) {
        // Keys run from 0 to distinct - 1. With one distinct key everything ties, and the result
        // must be the untouched order 0, 1, 2 and so on.
        for (int distinct : {1, 2, 3, 10}) {
            std::vector<int> keys;
            for (int k = 0; k < size; ++k)
                keys.push_back(int(gen() % unsigned(distinct)));
            // Holds original indexes, not keys: at the end, at[i] tells which key belongs in place
            // i. Keys {1, 1, 0} give {2, 1, 0}, because the first swap carries index 0 past index
            // 1.
            std::vector<int> at(keys.size());
            for (size_t k = 0; k < at.size(); ++k)
                at[k] = int(k);
            for (size_t i = 0; i < at.size(); ++i) {
                // m is a place in at, so a key is always reached through at[m]. Reading keys[m]
                // directly would be wrong after the first swap.
                size_t m = i;
                for (size_t j = i; j < at.size(); ++j)
                    if (keys[size_t(at[m])] > keys[size_t(at[j])])
                        m = j;
                std::swap(at[i], at[m]);
            }
            EXPECT_EQ(SelectionOrder(keys), at) << size << " " << distinct;
        }
    }
}

TEST(InPlaceSorts, BoldAndSelectionStayOnTheirPositions)
{
    FakeHost host;
    Playlist playlist(host);
    // The titles run backwards, so sorting turns the list round and the song in row 2 must end in
    // row 4.
    fill(playlist, {{"e", "", "/1.mp3"}, {"d", "", "/2.mp3"}, {"c", "", "/3.mp3"}, {"b", "", "/4.mp3"}, {"a", "", "/5.mp3"}});
    playlist.order().makeCurrent(2);
    playlist.SortByTitle();
    EXPECT_EQ(playlist.model().Path(5), "/1.mp3");
    EXPECT_EQ(playlist.model().Path(4), "/2.mp3");  // the bold song moved to row 4
    // The mark belongs to the row here: row 2 is still bold although it now holds /4.mp3. Removing
    // songs follows the other rule, where the mark stays with its song.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(playlist.model().IsBold(n), n == 2) << n;
    EXPECT_TRUE(host.shown.empty() && host.played.empty());
}

TEST(InPlaceSorts, TheUnplayableMarkTravelsWithItsSong)
{
    FakeHost host;
    Playlist playlist(host);
    fill(playlist, {{"c", "", "/1.mp3"}, {"b", "", "/2.mp3"}, {"a", "", "/3.mp3"}});
    // Unlike the bold mark, the reason is part of the song. Pass 1 swaps rows 1 and 3, so it must
    // turn up in row 3.
    playlist.model().setSongUnplayable(1, "The file does not exist.");
    playlist.SortByTitle();
    EXPECT_EQ(playlist.model().Path(3), "/1.mp3");
    EXPECT_EQ(playlist.model().UnplayableReason(3), "The file does not exist.");
    // The rows left behind must be free of the reason, which shows that it was moved and not
    // copied.
    EXPECT_TRUE(playlist.model().UnplayableReason(1).isEmpty());
    EXPECT_TRUE(playlist.model().UnplayableReason(2).isEmpty());
}

TEST(SortByFilename, WholePathsSoFoldersGroupAndEqualKeysFollowTheProcedure)
{
    FakeHost host;
    Playlist playlist(host);
    // With case ignored there are two sets of ties: the three z.wav paths, and /B/a.mp3 with
    // /b/A.MP3. One path is there twice, and both copies must survive the sort.
    const QStringList paths{"/B/a.mp3", "/a/Z.wav", "/A/z.wav", "/A/b.mid", "/b/A.MP3", "/A/z.wav"};
    for (const QString &p : paths)
        ASSERT_TRUE(playlist.AddSong(p));
    // Gives row 1 a bold mark, without which the check for no highlight at the end would prove
    // nothing.
    playlist.order().makeCurrent(1);
    QSignalSpy reset(&playlist.model(), &QAbstractItemModel::modelReset);
    playlist.SortByFilename();
    // By hand: pass 0 picks /A/b.mid@3 -> swap 0,3; pass 1 picks /a/Z.wav@1 (first of the equal
    // three) and keeps it; pass 2 /A/z.wav@2 stays; pass 3 from /B/a.mp3@3: /A/z.wav@5 -> swap.
    // Pass 4 from /b/A.MP3@4 vs /B/a.mp3@5: equal, stays.
    const QStringList expected{"/A/b.mid", "/a/Z.wav", "/A/z.wav", "/A/z.wav", "/b/A.MP3", "/B/a.mp3"};
    EXPECT_EQ(playlist.model().Filenames(), expected);
    // Checks the hand-written sort against the order worked by hand as well, so the two sources of
    // the expected order confirm each other.
    EXPECT_EQ(naivePathSort(paths), expected);
    EXPECT_TRUE(invariantsHold(playlist.model()));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(playlist.model().IsBold(1));  // rebuilt rows carry no highlight
    EXPECT_EQ(playlist.model().Title(1), "/A/b");  // and their texts come from the paths again
}

TEST(ReverseOrder, ReversesAndRereadsTags)
{
    QTemporaryDir dir;
    const QString song = dir.filePath("one.mp3");
    // The first reversal has a single song, so its place cannot change and only the title from the
    // tag is of interest.
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "Old", "--id3v1-only"}));
    FakeHost host;
    Playlist playlist(host);
    ASSERT_TRUE(playlist.AddSong(song));
    playlist.ReverseOrder();
    EXPECT_EQ(playlist.model().Filenames(), QStringList{song});
    EXPECT_EQ(playlist.model().Title(1), id3("Old"));
    // The same file is written again with other tags while its song is already in the list. The
    // new title and artist can appear only if the second reversal reads the file again.
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "New", "--ta", "Who", "--id3v1-only"}));
    for (const char *p : {"/2.wav", "/3.wav", "/4.wav", "/5.wav"})
        ASSERT_TRUE(playlist.AddSong(p));
    playlist.ReverseOrder();
    // The tagged song was first of five and is now last, so its new texts are looked for in row 5.
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/5.wav", "/4.wav", "/3.wav", "/2.wav", song}));
    EXPECT_EQ(playlist.model().Title(5), id3("New"));
    EXPECT_EQ(playlist.model().Artist(5), id3("Who"));
    EXPECT_TRUE(invariantsHold(playlist.model()));
}

TEST(Randomize, FollowsTheGeneratorFromItsFixedStart)
{
    QStringList paths;
    for (int k = 0; k < 12; ++k)
        paths << QString("/r/%1.wav").arg(k);
    // The expected order: the swap loop run here on the generator's draws.
    ResetRandomGenerator();
    QStringList expected = paths;
    // One draw for each row, in order, including draws that swap a row with itself. The argument
    // is the highest index, 11 for the 12 paths. Another number or order of draws would lead to a
    // different list.
    for (int i = 0; i < expected.size(); ++i)
        expected.swapItemsAt(RandomIndex(int16_t(expected.size() - 1)), i);
    // Makes sure the draws really moved something. Otherwise a Randomize() that did nothing would
    // pass.
    ASSERT_NE(expected, paths);

    // The second run starts after the generator has been used, so it passes only if the reset
    // brings back the same start.
    for (int run = 0; run < 2; ++run) {
        FakeHost host;
        Playlist playlist(host);
        for (const QString &p : paths)
            ASSERT_TRUE(playlist.AddSong(p));
        // Directly before Randomize(), so that its first draw is also the first one used for the
        // expected order.
        ResetRandomGenerator();
        playlist.Randomize();
        EXPECT_EQ(playlist.model().Filenames(), expected) << run;
        EXPECT_TRUE(invariantsHold(playlist.model()));
    }
}

TEST(Randomize, ATwoSongListAlwaysHoldsBothOnce)
{
    // Reset once and not in the loop: the 40 shuffles go on through one sequence of draws, which
    // is the same in every run of the test.
    ResetRandomGenerator();
    FakeHost host;
    Playlist playlist(host);
    ASSERT_TRUE(playlist.AddSong("/a.wav"));
    ASSERT_TRUE(playlist.AddSong("/b.wav"));
    bool swapped = false, kept = false;
    for (int k = 0; k < 40; ++k) {
        const QStringList before = playlist.model().Filenames();
        playlist.Randomize();
        QStringList after = playlist.model().Filenames();
        (after == before ? kept : swapped) = true;
        // Sorted only after the comparison with the earlier order. The check then ignores the
        // order but still catches a song that was lost or doubled.
        after.sort();
        EXPECT_EQ(after, (QStringList{"/a.wav", "/b.wav"}));
    }
    // Each outcome must turn up at least once in the 40 rounds, so neither a fixed order nor a
    // constant swap passes.
    EXPECT_TRUE(swapped && kept);
}

struct LocaleCase
{
    const char *locale;
    QStringList texts;
    std::vector<int> order;  // 0-based indexes of texts, in the sorted order
};

// All three sorts compare as the user's locale does, letter case aside: accented letters beside their
// plain ones, equal keys still where the selection procedure leaves them. The C locale has nothing
// but the characters' codes.
TEST(Sorts, FollowTheLocalesOrderWithCaseIgnored)
{
    // The same texts appear under two locales to show the difference. In en_US the order is echo,
    // ÉCHO, Étude, Fame, Zebra. In C it is echo, Fame, Zebra, ÉCHO, Étude, with the accented words
    // after all the others.
    const LocaleCase cases[] = {
        {"en_US", {"Zebra", "Étude", "echo", "Fame", "ÉCHO"}, {2, 4, 1, 3, 0}},
        {"de_DE", {"Zorn", "Ärger", "apfel", "Bach"}, {2, 1, 3, 0}},
        {"en_US", {"b", "A", "a", "C"}, {1, 2, 0, 3}},
        {"C", {"Zebra", "Étude", "echo", "Fame", "ÉCHO"}, {2, 3, 0, 4, 1}},
        {"C", {"Zorn", "Ärger", "apfel", "Bach"}, {2, 3, 0, 1}},
    };
    for (const LocaleCase &c : cases) {
        // Lives to the end of the loop body, so the filling and all three sorts of a case run
        // under its locale.
        const LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        QStringList paths, expected;
        for (int k = 0; k < c.texts.size(); ++k)
            paths << QString("/m/%1.wav").arg(k);
        for (int k : c.order)
            expected << paths[k];
        for (const char *sort : {"title", "artist", "filename"}) {
            FakeHost host;
            Playlist playlist(host);
            std::vector<Song> songs;
            // Only the field being sorted differs between rows. For the artist sort the titles are
            // all the same, so the tie-break cannot affect the result. For the file name sort the
            // text itself becomes part of the path.
            for (int k = 0; k < c.texts.size(); ++k) {
                if (std::string(sort) == "title")
                    songs.push_back({c.texts[k], "same", paths[k]});
                else if (std::string(sort) == "artist")
                    songs.push_back({"same", c.texts[k], paths[k]});
                else
                    songs.push_back({"", "", "/m/" + c.texts[k] + ".wav"});
            }
            fill(playlist, songs);
            if (std::string(sort) == "title")
                playlist.SortByTitle();
            else if (std::string(sort) == "artist")
                playlist.SortByArtist();
            else
                playlist.SortByFilename();
            // The numbered paths serve the title and artist sorts. For file names the paths hold
            // the texts, so the list is built again from the same indexes in c.order.
            QStringList want = expected;
            if (std::string(sort) == "filename")
                for (int k = 0; k < want.size(); ++k)
                    want[k] = "/m/" + c.texts[c.order[size_t(k)]] + ".wav";
            EXPECT_EQ(playlist.model().Filenames(), want) << c.locale << " " << sort;
        }
    }
}

// Tag fields come padded with NULs by some writers and with spaces by others; the same artist or
// title is the same key either way, in every locale.
TEST(Sorts, TagPaddingDoesNotSeparateEqualTexts)
{
    for (const char *locale : {"C", "en_US"}) {
        const LocaleScope scope{QLocale(QString::fromLatin1(locale))};
        FakeHost host;
        Playlist playlist(host);
        // The three artists count as one, so the titles a, m, z decide and give 1 3 2. The padded
        // and the plain texts are mixed on purpose.
        fill(playlist, {{id3("a"), id3("Band"), "/1.mp3"}, {"z", "band", "/2.mp3"}, {"m", "Band", "/3.mp3"}});
        playlist.SortByArtist();  // one artist: by title alone
        EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/1.mp3", "/3.mp3", "/2.mp3"})) << locale;
        // Adds to the list that was just sorted, which is now a, m, z, A. Pass 1 keeps the padded
        // a, pass 2 swaps m with A, and pass 3 swaps z with m, giving 1 4 3 2.
        fill(playlist, {{"A", "", "/4.mp3"}});
        playlist.SortByTitle();  // "a" padded equals "A": the first found stays first
        EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/1.mp3", "/4.mp3", "/3.mp3", "/2.mp3"})) << locale;
    }
}

TEST(Reorders, AnEmptyPlaylistStaysEmpty)
{
    FakeHost host;
    Playlist playlist(host);
    // All five reorders run on one empty list, where there is no first row to hold and no highest
    // index to draw up to. None of them may add a row or show a message.
    playlist.SortByArtist();
    playlist.SortByTitle();
    playlist.SortByFilename();
    playlist.Randomize();
    playlist.ReverseOrder();
    EXPECT_EQ(playlist.model().Count(), 0);
    EXPECT_TRUE(host.messages.isEmpty());
}

} // namespace
