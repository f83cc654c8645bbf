// The playlist file formats as pure functions of bytes and folder: what each reader takes from other
// players' lists (relative paths, URIs, Windows separators, comments, encodings), the bytes each
// writer gives, and that whatever a writer stores reads back as the same paths.
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistFormats.h"

#include <gtest/gtest.h>

#include <climits>

#include <QStringList>

namespace {

using namespace playlist_formats;

// The folder every playlist here is taken to lie in. Readers resolve a relative entry against it,
// so a.mp3 becomes /lists/a.mp3, and writers can shorten paths below it.
const QString kFolder = QStringLiteral("/lists");

// The NUL goes in as a QChar because a C string literal would end there and the ending after it
// would be lost.
QString withNul(const QString &before, const QString &after)
{
    return before + QChar(u'\0') + after;
}

TEST(PlaylistFormats, WhichNamesArePlaylistsToLoad)
{
    // The ending is compared without regard to case and must be the very last text, so a trailing
    // blank or a further .mp3 rules a name out. Only mpl matches without a dot: xmpl passes, xm3u
    // and xpls do not.
    const std::pair<const char *, bool> cases[] = {
        {"/m/a.mpl", true},    {"/m/A.MPL", true},     {"/m/xmpl", true},  // the old rule: no dot needed
        {"/m/a.m3u", true},    {"/m/a.M3U8", true},    {"/m/a.pls", true},  {"/m/a.PLS", true},
        {"/m/a.m3u8.mp3", false}, {"/m/a.txt", false}, {"/m/xm3u", false},  {"/m/xpls", false},
        {"/m/a.m3u ", false},  {"", false},
    };
    for (const auto &[name, playlist] : cases)
        EXPECT_EQ(Playlist::IsPlaylistFile(QString::fromUtf8(name)), playlist) << name;
    // A file call that takes a C string stops at the NUL and would open /m/victim.txt, although
    // the whole string ends in .mpl.
    EXPECT_FALSE(Playlist::IsPlaylistFile(withNul("/m/victim.txt", ".mpl")));
    EXPECT_FALSE(Playlist::IsPlaylistFile(withNul("/m/victim.txt", ".m3u8")));

    // M3u8 and M3u must stay apart, since the format decides the encoding the bytes are read in.
    EXPECT_EQ(FormatOf("/m/a.m3u8"), Format::M3u8);
    EXPECT_EQ(FormatOf("/m/a.M3U"), Format::M3u);
    EXPECT_EQ(FormatOf("/m/a.Pls"), Format::Pls);
    EXPECT_EQ(FormatOf("/m/a.mpl"), Format::Mpl);
    // A name with no known ending falls back to Mpl.
    EXPECT_EQ(FormatOf("/m/playlist"), Format::Mpl);
}

// One row of a reader's table: the bytes of a whole playlist file and the paths expected from it,
// in order.
struct ReadCase
{
    // Printed when the row fails, since the loop's line number is the same for every row.
    const char *name;
    // A QByteArray made from a literal ends at its first NUL, so the rows with a NUL append it as
    // a char.
    QByteArray bytes;
    // An empty list means that each line is dropped, not that reading fails.
    QStringList paths;
};

TEST(PlaylistFormats, M3uEntries)
{
    // Backslashes turn into slashes only in entries that are not absolute: ..\b.wav becomes
    // ../b.wav and, from /lists, /b.wav, while /m/back\slash.mp3 keeps its backslash. A drive
    // letter gets no special treatment and ends up as a folder name under /lists. In a file with
    // CR LF line ends a lone LF is part of the name; in a file without them it ends the line.
    const ReadCase cases[] = {
        {"extended", "#EXTM3U\r\n#EXTINF:215,Band - Song\r\nsongs/a.mp3\r\n", {"/lists/songs/a.mp3"}},
        {"absolute", "/m/a.mp3\n/m/b.wav\n", {"/m/a.mp3", "/m/b.wav"}},
        {"relative upwards", "../other/b.wav\r\n./c.mid\r\n", {"/other/b.wav", "/lists/c.mid"}},
        {"relative, cleaned", "sub//x.mp3\na/./b.mp3\nc/d/../e.wav\n.hidden.mp3\nf..g/h.mid\n",
         {"/lists/sub/x.mp3", "/lists/a/b.mp3", "/lists/c/e.wav", "/lists/.hidden.mp3", "/lists/f..g/h.mid"}},
        {"file URIs", "file:///m/a%20b.mp3\nfile://localhost/m/x.mp3\nFILE:/m/y.mp3\n",
         {"/m/a b.mp3", "/m/x.mp3", "/m/y.mp3"}},
        {"URIs naming no local file", "file://server/m/x.mp3\nftp://example.org/s.mp3\nfile:rel.mp3\n", {}},
        {"stations", "http://example.org/s.mp3\n  HTTPS://radio.example:8443/live  \nhttp://bad host/x\n",
         {"http://example.org/s.mp3", "https://radio.example:8443/live"}},
        {"Windows-made", "Music\\Rock\\a.mp3\r\n..\\b.wav\r\n", {"/lists/Music/Rock/a.mp3", "/b.wav"}},
        {"backslash in a name of this system", "/m/back\\slash.mp3\n", {"/m/back\\slash.mp3"}},
        {"blanks, comments, empty lines", "  /m/spaced.mp3 \t\r\n\t# note\r\n\r\n   \r\n#/m/x.mp3\r\n",
         {"/m/spaced.mp3"}},
        {"byte order mark", "\xEF\xBB\xBF#EXTM3U\n/m/a.mp3\n", {"/m/a.mp3"}},
        {"drive letter", "C:\\Music\\a.mp3\r\n", {"/lists/C:/Music/a.mp3"}},
        {"NUL in a line", QByteArray("/m/victim.txt") + '\0' + ".mp3\n/m/ok.mp3\n", {"/m/ok.mp3"}},
        {"NUL in a URI", "file:///m/victim.txt%00.mp3\n", {}},
        {"LF inside a name, CR LF file", "/m/two\nlines.mp3\r\n", {"/m/two\nlines.mp3"}},
        {"no entries", "", {}},
    };
    for (const ReadCase &c : cases) {
        // Read as UTF-8, an .m3u must give what an .m3u8 gives. The second call names no encoding
        // because M3u8 implies it.
        EXPECT_EQ(ReadM3u(c.bytes, kFolder, "UTF-8"), c.paths) << c.name;
        EXPECT_EQ(ReadPlaylist(Format::M3u8, c.bytes, kFolder), c.paths) << c.name;
    }
    // The root as the playlist's folder.
    EXPECT_EQ(ReadM3u("a.mp3\n", "/", "UTF-8"), QStringList{"/a.mp3"});
}

TEST(PlaylistFormats, M3uInTheLocalesEncodingM3u8AsUtf8)
{
    // The single byte E9 is é in ISO-8859-1 but an incomplete sequence in UTF-8, so the same bytes
    // serve both the locale check and the replacement character check below.
    const QByteArray latin1("/m/caf\xE9.mp3\r\n");
    // Byte 80 is the euro sign in CP1252. The escape ends before the u, which is no hex digit.
    const QByteArray cp1252("/m/\x80uro.mp3\r\n");
    const QByteArray utf8 = QStringLiteral("/m/日本.mp3\r\n").toUtf8();
    EXPECT_EQ(ReadM3u(latin1, kFolder, "ISO-8859-1"), QStringList{QStringLiteral("/m/café.mp3")});
    EXPECT_EQ(ReadM3u(cp1252, kFolder, "CP1252"), QStringList{QStringLiteral("/m/€uro.mp3")});
    EXPECT_EQ(ReadM3u(utf8, kFolder, "UTF-8"), QStringList{QStringLiteral("/m/日本.mp3")});
    // A byte order mark says UTF-8 whatever the locale.
    EXPECT_EQ(ReadM3u("\xEF\xBB\xBF" + utf8, kFolder, "ISO-8859-1"), QStringList{QStringLiteral("/m/日本.mp3")});
    // The C locale is read as UTF-8, as the program spells every file name.
    EXPECT_EQ(ReadM3u(utf8, kFolder, "ANSI_X3.4-1968"), QStringList{QStringLiteral("/m/日本.mp3")});
    // Bytes that are not UTF-8 stand out in the name rather than vanish.
    EXPECT_EQ(ReadPlaylist(Format::M3u8, latin1, kFolder), QStringList{QStringLiteral("/m/caf\uFFFD.mp3")});
    // An unknown encoding name falls back to UTF-8, where FF and FE are each invalid and give one
    // replacement character apiece. The last line counts although no line end follows it.
    EXPECT_EQ(ReadM3u("/m/caf\xFF\xFE.mp3", kFolder, "UTF-16-NOT-A-CODESET"),
              QStringList{QStringLiteral("/m/caf\uFFFD\uFFFD.mp3")});
}

TEST(PlaylistFormats, PlsEntries)
{
    // Order comes from the number, not the position or the text: File2 stands before File1 yet
    // follows it in the result, and 9 comes before 10, which a text comparison would reverse. A
    // number too large for a signed 64-bit integer drops its own entry and leaves the rest.
    const ReadCase cases[] = {
        {"ordered by number", "[playlist]\r\nFile2=b.mp3\r\nTitle1=A\r\nFile1=/m/a.mp3\r\nLength1=20\r\n"
                              "File10=/m/j.wav\r\nFile9=/m/i.wav\r\nNumberOfEntries=4\r\nVersion=2\r\n",
         {"/m/a.mp3", "/lists/b.mp3", "/m/i.wav", "/m/j.wav"}},
        {"keys in any case, blanks around", "[Playlist]\nfile1 = /m/x.mp3 \nFILE2=file:///m/y%23.mp3\n",
         {"/m/x.mp3", "/m/y#.mp3"}},
        {"not File<n>", "FileX=/m/a.mp3\nFile=/m/b.mp3\nFile-1=/m/c.mp3\nMyFile1=/m/d.mp3\n; File3=/m/e.mp3\n",
         {}},
        {"equals signs in the value", "File1=/m/a=b.mp3\n", {"/m/a=b.mp3"}},
        {"Windows-made", "File1=Music\\a.mp3\r\n", {"/lists/Music/a.mp3"}},
        {"NUL", QByteArray("File1=/m/victim.txt") + '\0' + ".mp3\nFile2=/m/ok.wav\n", {"/m/ok.wav"}},
        {"huge numbers", "File99999999999999999999=/m/a.mp3\nFile1=/m/b.mp3\n", {"/m/b.mp3"}},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(ReadPls(c.bytes, kFolder, "UTF-8"), c.paths) << c.name;
}

// The player's own files stay exactly as they were: every line is a path, nothing skipped, trimmed
// or resolved; only a line holding a NUL, which names no file, is dropped.
TEST(PlaylistFormats, MplLinesAreTakenWhole)
{
    // The first row holds what the M3U reader would skip, trim or decode: a # line, a leading
    // blank and a file URI. Here each is kept as it stands.
    const ReadCase cases[] = {
        {"as written", "/a.mp3\r\n#EXTM3U\r\n rel.wav\r\nfile:///x.mp3\r\n",
         {"/a.mp3", "#EXTM3U", " rel.wav", "file:///x.mp3"}},
        {"LF inside a name", "/m/two\nlines.mp3\r\n/m/b.wav\r\n", {"/m/two\nlines.mp3", "/m/b.wav"}},
        {"written by another tool", "/a.mp3\n/b.wav\n", {"/a.mp3", "/b.wav"}},
        {"NUL", QByteArray("/m/victim.txt") + '\0' + ".mp3\r\n/m/ok.wav\r\n", {"/m/ok.wav"}},
    };
    for (const ReadCase &c : cases) {
        // ReadMpl takes no folder because it resolves nothing; the call through ReadPlaylist
        // passes one, and it must make no difference.
        EXPECT_EQ(ReadMpl(c.bytes), c.paths) << c.name;
        EXPECT_EQ(ReadPlaylist(Format::Mpl, c.bytes, kFolder), c.paths) << c.name;
    }
}

TEST(PlaylistFormats, ALineLongerThanAnyPathIsLeftOutAndTheRestKept)
{
    // A megabyte of one line, as a broken or hostile file holds, between two songs; and the
    // longest entry that can still name a file (a path of PATH_MAX - 1 bytes) is kept.
    const QByteArray huge = "/m/" + QByteArray(1 << 20, 'x') + ".mp3";
    // PATH_MAX counts the terminating NUL, hence the first 1; the 7 is the length of /m/ plus
    // .mp3. With a PATH_MAX of 4096 that makes 4088 y's and 4095 bytes in all.
    const QByteArray longest = "/m/" + QByteArray(PATH_MAX - 1 - 7, 'y') + ".mp3";
    ASSERT_EQ(longest.size(), PATH_MAX - 1);
    const QString kept = QString::fromLatin1(longest);
    struct Case
    {
        Format format;
        QByteArray bytes;
    } cases[] = {
        {Format::Mpl, "/m/a.mp3\r\n" + huge + "\r\n" + longest + "\r\n/m/b.mp3\r\n"},
        {Format::M3u8, "#EXTM3U\n/m/a.mp3\n" + huge + "\n" + longest + "\n/m/b.mp3\n"},
        {Format::M3u, "/m/a.mp3\nfile://" + huge + "\nfile://" + longest + "\n/m/b.mp3\n"},
        {Format::Pls, "[playlist]\nFile1=/m/a.mp3\nFile2=" + huge + "\nFile3=" + longest + "\nFile4=/m/b.mp3\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadPlaylist(c.format, c.bytes, kFolder), (QStringList{"/m/a.mp3", kept, "/m/b.mp3"}))
            << int(c.format);
}

TEST(PlaylistFormats, WrittenBytes)
{
    // Each path after the third would be changed, misread or split by some reader if written
    // carelessly.
    const QStringList paths{"/lists/a.mp3", "/lists/sub/b.wav", "/other/c.mid", "/lists/#hash.mp3",
                            "/lists/back\\slash.mp3", "/lists/two\nlines.mp3", "/lists/x:y.mp3",
                            "/lists/ lead.mp3", "/lists/./dot.mp3", "/lists/cr\r.mp3"};
    const Written mpl = WritePlaylist(Format::Mpl, paths, kFolder);
    EXPECT_EQ(mpl.bytes, QByteArray("/lists/a.mp3\r\n/lists/sub/b.wav\r\n/other/c.mid\r\n/lists/#hash.mp3\r\n"
                                    "/lists/back\\slash.mp3\r\n/lists/two\nlines.mp3\r\n/lists/x:y.mp3\r\n"
                                    "/lists/ lead.mp3\r\n/lists/./dot.mp3\r\n"));
    // Only the name with a CR is missing; the one with an LF is kept, as CR LF ends the lines.
    EXPECT_EQ(mpl.leftOut, 1);

    // Relative only where the relative text reads back as the same path.
    const Written m3u8 = WritePlaylist(Format::M3u8, paths, kFolder);
    // Shortened, #hash.mp3 would be a comment, back\slash.mp3 would gain a folder, the leading
    // blank would be trimmed and ./dot.mp3 cleaned to /lists/dot.mp3, so these stay absolute.
    EXPECT_EQ(m3u8.bytes, QByteArray("#EXTM3U\r\na.mp3\r\nsub/b.wav\r\n/other/c.mid\r\n/lists/#hash.mp3\r\n"
                                     "/lists/back\\slash.mp3\r\n/lists/x:y.mp3\r\n/lists/ lead.mp3\r\n"
                                     "/lists/./dot.mp3\r\n"));
    // The names with a CR and with an LF; unlike .mpl, this format stores neither.
    EXPECT_EQ(m3u8.leftOut, 2);

    const Written pls = WritePlaylist(Format::Pls, {"/lists/a.mp3", "/m/b.wav"}, kFolder, "UTF-8");
    // Numbering starts at 1, and NumberOfEntries matches the File lines written.
    EXPECT_EQ(pls.bytes, QByteArray("[playlist]\r\nFile1=a.mp3\r\nFile2=/m/b.wav\r\nNumberOfEntries=2\r\nVersion=2\r\n"));
    EXPECT_EQ(pls.leftOut, 0);

    // An .m3u is written in the locale's encoding; a name it cannot spell is left out.
    const Written m3u =
        WritePlaylist(Format::M3u, {QStringLiteral("/m/café.mp3"), QStringLiteral("/m/日本.mp3")}, kFolder, "ISO-8859-1");
    // é becomes the one byte E9, while 日本 has no ISO-8859-1 spelling.
    EXPECT_EQ(m3u.bytes, QByteArray("#EXTM3U\r\n/m/caf\xE9.mp3\r\n"));
    EXPECT_EQ(m3u.leftOut, 1);

    // An .mpl has no header, so an empty list gives an empty file; an .m3u8 still gets its first
    // line.
    EXPECT_EQ(WritePlaylist(Format::Mpl, {}, kFolder).bytes, QByteArray());
    EXPECT_EQ(WritePlaylist(Format::M3u8, {}, kFolder).bytes, QByteArray("#EXTM3U\r\n"));
}

// Whatever a writer stores comes back as the same paths, in the same order.
TEST(PlaylistFormats, WhatIsWrittenReadsBack)
{
    const QStringList paths{QStringLiteral("/lists/a.mp3"),       QStringLiteral("/lists/sub dir/b.wav"),
                            QStringLiteral("/other/c.mid"),       QStringLiteral("/lists/#hash.mp3"),
                            QStringLiteral("/lists/back\\slash.mp3"), QStringLiteral("/lists/x:y.mp3"),
                            QStringLiteral("/lists/ lead.mp3"),   QStringLiteral("/lists/./dot.mp3"),
                            QStringLiteral("/lists//double.mp3"), QStringLiteral("/lists/../up.mp3"),
                            QStringLiteral("/m/Ærø – 𝄞.mp3"),      QStringLiteral("/lists/http://x.mp3"),
                            QStringLiteral("/lists/file:x.mp3"),  QStringLiteral("/m/two\nlines.mp3"),
                            QStringLiteral("/m/cr\r.mp3"),        QStringLiteral("/lists/sub\\only.mp3"),
                            QStringLiteral("/m/ends in a blank "), QStringLiteral("/lists/tab\t"),
                            QStringLiteral("/m/100% #1?.mp3"),    QStringLiteral("/m/ends in a line feed\n"),
                            QStringLiteral("/lists/\uFEFFmarked.mp3"), QStringLiteral("///m/three slashes "),
                            QStringLiteral("//host-like/share "), QStringLiteral("/ "),
                            QStringLiteral("/m/\uFFFF #F  "),    QStringLiteral("/lists/\uFFFE\uFFFF.mp3 "),
                            QStringLiteral("/lists/ \uFFFF"),    QStringLiteral("/m/\uFFFE")};
    // M3u gets UTF-8 here so that every character can be spelled and only line ends cause
    // omissions.
    for (const Format format : {Format::Mpl, Format::M3u8, Format::M3u, Format::Pls}) {
        const Written written = WritePlaylist(format, paths, kFolder, "UTF-8");
        // Of the 28 paths one holds a CR and two an LF, so Mpl keeps 27 and the other formats 25.
        QStringList kept;
        for (const QString &p : paths)
            if (!p.contains('\r') && (format == Format::Mpl || !p.contains('\n')))
                kept << p;
        EXPECT_EQ(written.leftOut, paths.size() - kept.size()) << int(format);
        // M3u8 and M3u share the last branch, as both were written in UTF-8.
        const QStringList back = format == Format::Mpl ? ReadMpl(written.bytes)
                                 : format == Format::Pls ? ReadPls(written.bytes, kFolder, "UTF-8")
                                                         : ReadM3u(written.bytes, kFolder, "UTF-8");
        EXPECT_EQ(back, kept) << int(format);
    }
}

} // namespace
