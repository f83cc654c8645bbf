// The one reader of paths from outside: what each kind of caller takes (a command line, another
// player's list, a URI from the media controls), what is refused and why, and how paths are tidied.
#include "player/common/LocalPath.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using common::PathRefusal;
using common::PathRules;
using common::Tidy;

// A command line: paths, relative ones too, and file URIs, all tidied.
const PathRules kCommandLine{.plainPaths = true, .relative = true, .fileUris = true, .tidy = Tidy::Always};
// Another player's list: as a command line, and Windows-made entries, but nothing absolute tidied.
const PathRules kList{.plainPaths = true, .relative = true, .fileUris = true, .windowsSeparators = true,
                      .tidy = Tidy::JoinedOnly};
// The media controls: file URIs only.
const PathRules kUriOnly{.plainPaths = false, .relative = false, .fileUris = true, .tidy = Tidy::Always};
// Absolute paths as text only.
const PathRules kAbsoluteText{.plainPaths = true, .relative = false, .fileUris = false, .tidy = Tidy::JoinedOnly};
// A drop: file URIs, and stations' http and https addresses.
const PathRules kDrop{.plainPaths = false, .fileUris = true, .streams = true};
// Another player's list that holds stations too.
const PathRules kStationList{.plainPaths = true, .relative = true, .fileUris = true, .windowsSeparators = true,
                             .tidy = Tidy::JoinedOnly, .streams = true};
// Paths as text, relative ones too: a name that looks like a URI is a file's name.
const PathRules kTextOnly{.plainPaths = true, .relative = true, .fileUris = false, .tidy = Tidy::JoinedOnly};

struct Case
{
    const char *name;
    QString text;
    const PathRules &rules;
    QString path;  // the path read; empty when refused
    PathRefusal refusal = PathRefusal::None;
};

QString withNul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(u'\0') + QString::fromUtf8(after);
}

TEST(LocalPath, ReadsOrRefusesTheText)
{
    const Case cases[] = {
        // relative and absolute
        {"relative", "a.mp3", kList, "/lists/a.mp3"},
        {"relative, dot segments", "sub/./x/../y.mp3", kList, "/lists/sub/y.mp3"},
        {"relative, doubled slash", "sub//y.mp3", kList, "/lists/sub/y.mp3"},
        {"relative upwards", "../other/b.wav", kList, "/other/b.wav"},
        {"relative, leading dot name", ".hidden.mp3", kList, "/lists/.hidden.mp3"},
        {"relative where none is taken", "a.mp3", kAbsoluteText, {}, PathRefusal::Relative},
        {"absolute", "/m/a.mp3", kList, "/m/a.mp3"},
        {"absolute dot segments kept as written", "/m/./a/../b.mp3", kList, "/m/./a/../b.mp3"},
        {"absolute dot segments tidied", "/m/./a/../b.mp3", kCommandLine, "/m/b.mp3"},
        {"absolute doubled slash tidied", "/m//a/", kCommandLine, "/m/a"},
        {"two slashes at the start, kept", "//host-like/share.mp3", kList, "//host-like/share.mp3"},
        {"two slashes at the start, tidied", "//host-like/share.mp3", kCommandLine, "/host-like/share.mp3"},
        // file URIs
        {"file URI", "file:///m/a.mp3", kUriOnly, "/m/a.mp3"},
        {"file URI, one slash", "file:/m/y.mp3", kList, "/m/y.mp3"},
        {"file URI, letter case", "FILE:///m/y.mp3", kList, "/m/y.mp3"},
        {"file://localhost/", "file://localhost/m/x.mp3", kUriOnly, "/m/x.mp3"},
        {"file://LOCALHOST/", "file://LocalHost/m/x.mp3", kList, "/m/x.mp3"},
        {"file URI with an empty host and // path", "file:////share/x.mp3", kList, "//share/x.mp3"},
        {"file URI tidied", "file:///m/a/../b.mp3", kUriOnly, "/m/b.mp3"},
        {"file URI kept", "file:///m/a/../b.mp3", kList, "/m/a/../b.mp3"},
        {"file URI of another computer", "file://server/m/x.mp3", kList, {}, PathRefusal::OtherHost},
        {"file URI, a host like localhost", "file://localhost.example.org/x.mp3", kUriOnly, {}, PathRefusal::OtherHost},
        {"file URI with a query", "file:///m/a.mp3?x=1", kUriOnly, {}, PathRefusal::QueryOrFragment},
        {"file URI with a fragment", "file:///m/a.mp3#t=1", kList, {}, PathRefusal::QueryOrFragment},
        {"file URI not absolute", "file:song.mp3", kCommandLine, {}, PathRefusal::NotAbsolute},
        {"file URI without a path", "file://", kUriOnly, {}, PathRefusal::Empty},
        {"file URI of localhost without a path", "file://localhost", kUriOnly, {}, PathRefusal::Empty},
        {"another scheme", "http://example.org/a.mp3", kList, {}, PathRefusal::OtherScheme},
        {"another scheme, media controls", "https://example.org/a.mp3", kUriOnly, {}, PathRefusal::OtherScheme},
        {"a plain path where URIs are asked", "/m/a.mp3", kUriOnly, {}, PathRefusal::PlainPath},
        {"a bare name where URIs are asked", "song1.wav", kUriOnly, {}, PathRefusal::PlainPath},
        {"URI-like names as text", "file:x.mp3", kTextOnly, "/lists/file:x.mp3"},
        {"a web address as text", "http://x.mp3", kTextOnly, "/lists/http:/x.mp3"},
        {"a drive letter is no scheme", "C:\\Music\\a.mp3", kList, "/lists/C:/Music/a.mp3"},
        // stations: kept as addresses, encoded, where they are taken
        {"a station", "http://example.org/a.mp3", kDrop, "http://example.org/a.mp3"},
        {"a station over TLS, letter case", "HTTPS://Radio.Example.org:8443/Live", kStationList,
         "https://radio.example.org:8443/Live"},
        {"a station with blanks and letters beyond ASCII", QStringLiteral("http://example.org/la radio?q=é"), kDrop,
         "http://example.org/la%20radio?q=%C3%A9"},
        {"a station without a host", "http:///a.mp3", kDrop, {}, PathRefusal::BadAddress},
        {"a station with a line break", "http://example.org/a\r\nX-Evil: 1", kStationList, {}, PathRefusal::BadAddress},
        {"a station with a NUL", withNul("http://example.org/a", ".mp3"), kDrop, {}, PathRefusal::Nul},
        {"nothing after the scheme", "http://", kDrop, {}, PathRefusal::OtherScheme},
        {"another scheme where stations are taken", "ftp://example.org/a.mp3", kDrop, {}, PathRefusal::OtherScheme},
        {"a station where none is taken", "https://example.org/a.mp3", kList, {}, PathRefusal::OtherScheme},
        {"a file URI where stations are taken", "file:///m/a.mp3", kDrop, "/m/a.mp3"},
        // percent encoding
        {"percent escapes", "file:///m/a%20b%23.mp3", kList, "/m/a b#.mp3"},
        {"escaped percent", "file:///m/100%25.mp3", kList, "/m/100%.mp3"},
        {"a percent that starts no escape", "file:///m/100%.mp3", kList, "/m/100%.mp3"},
        {"a percent before no hex digits", "file:///m/%zz.wav", kUriOnly, "/m/%zz.wav"},
        {"escaped UTF-8", "file:///m/%E6%97%A5%E6%9C%AC.mp3", kList, QStringLiteral("/m/日本.mp3")},
        {"raw characters beyond ASCII", QStringLiteral("file:///m/café 1.mp3"), kList, QStringLiteral("/m/café 1.mp3")},
        // Noncharacters are characters a name may hold, kept as they are (not as U+FFFD).
        {"escaped noncharacters", "file:///m/%EF%BF%BF%20%23F%EF%BF%BE%20", kList, QStringLiteral("/m/\uFFFF #F\uFFFE ")},
        {"plain paths are not decoded", "/m/100%20.mp3", kList, "/m/100%20.mp3"},
        // invalid UTF-8 bytes
        {"escapes that are not UTF-8", "file:///m/caf%E9.mp3", kList, {}, PathRefusal::Undecodable},
        {"a cut UTF-8 sequence", "file:///m/%E6%97.mp3", kUriOnly, {}, PathRefusal::Undecodable},
        // NUL
        {"NUL", withNul("/m/victim.txt", ".mp3"), kList, {}, PathRefusal::Nul},
        {"NUL in a URI", withNul("file:///m/victim.txt", ".mp3"), kUriOnly, {}, PathRefusal::Nul},
        {"encoded NUL", "file:///m/victim.txt%00.mp3", kList, {}, PathRefusal::EncodedNul},
        // empty
        {"empty", "", kCommandLine, {}, PathRefusal::Empty},
        {"empty, media controls", "", kUriOnly, {}, PathRefusal::Empty},
        // line breaks are characters a name may hold
        {"a line feed in a name", "/m/two\nlines.mp3", kList, "/m/two\nlines.mp3"},
        {"an encoded carriage return", "file:///m/cr%0D.mp3", kUriOnly, "/m/cr\r.mp3"},
        {"a relative name with a line feed", "two\nlines.mp3", kCommandLine, "/lists/two\nlines.mp3"},
        // backslashes
        {"Windows-made", "Music\\Rock\\a.mp3", kList, "/lists/Music/Rock/a.mp3"},
        {"Windows-made, upwards", "..\\b.wav", kList, "/b.wav"},
        {"a backslash in a name of this system", "/m/back\\slash.mp3", kList, "/m/back\\slash.mp3"},
        {"backslashes elsewhere are characters", "Music\\a.mp3", kCommandLine, "/lists/Music\\a.mp3"},
        // blanks are the caller's business
        {"blanks kept", " a.mp3 ", kCommandLine, "/lists/ a.mp3 "},
    };
    for (const Case &c : cases) {
        const common::LocalPath read = common::ReadLocalPath(c.text, QStringLiteral("/lists"), c.rules);
        EXPECT_EQ(read.refusal, c.refusal) << c.name;
        EXPECT_EQ(read.path, c.path) << c.name;
        EXPECT_EQ(read.ok(), !c.path.isEmpty()) << c.name;
    }
    // A station's address as kept reads back as itself: what a list stores comes back unchanged.
    for (const Case &c : cases) {
        if (c.rules.streams && c.path.startsWith(QLatin1String("http"))) {
            EXPECT_EQ(common::ReadLocalPath(c.path, QStringLiteral("/lists"), c.rules).path, c.path) << c.name;
        }
    }
    for (const QString &text : {QStringLiteral("http://[::1]:8000/a"), QStringLiteral("http://user:pw@example.org/a"),
                                QStringLiteral("http://example.org/%zz%2"), QStringLiteral("http://bücher.example/ä?x=1#f"),
                                QStringLiteral("https://example.org/a%20b/%E2%82%AC"), QStringLiteral("http://example.org:99999/")}) {
        const common::LocalPath once = common::ReadLocalPath(text, {}, kDrop);
        if (once.ok()) {
            EXPECT_EQ(common::ReadLocalPath(once.path, {}, kDrop).path, once.path) << text.toStdString();
        }
    }
    // The root as the folder.
    EXPECT_EQ(common::ReadLocalPath("a.mp3", "/", kList).path, "/a.mp3");
    // A relative path needs an absolute folder to be taken against.
    EXPECT_EQ(common::ReadLocalPath("a.mp3", "", kList).refusal, PathRefusal::Relative);
    EXPECT_EQ(common::ReadLocalPath("a.mp3", "lists", kCommandLine).refusal, PathRefusal::Relative);
}

// Through a symbolic link, ".." leads to the folder holding the link's target, not to the folder
// holding the link; tidying keeps to the file the text names.
TEST(LocalPath, DotDotThroughALinkNamesWhereTheLinkLeads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/music"));
    ASSERT_TRUE(QDir().mkpath(root + "/elsewhere/deep"));
    ASSERT_TRUE(fixtures::writeAll(root + "/elsewhere/e.mp3", "x"));
    ASSERT_TRUE(fixtures::writeAll(root + "/music/m.mp3", "x"));
    ASSERT_TRUE(QFile::link(root + "/elsewhere/deep", root + "/music/link"));

    EXPECT_EQ(common::ReadLocalPath("link/../e.mp3", root + "/music", kCommandLine).path, root + "/elsewhere/e.mp3");
    EXPECT_EQ(common::ReadLocalPath("file://" + root + "/music/link/../e.mp3", {}, kUriOnly).path,
              root + "/elsewhere/e.mp3");
    // Without a link the text is tidied as it reads.
    EXPECT_EQ(common::ReadLocalPath("./deeper/../m.mp3", root + "/music", kCommandLine).path, root + "/music/m.mp3");
    // Another player's list is read without the file system.
    EXPECT_EQ(common::ReadLocalPath("link/../e.mp3", root + "/music", kList).path, root + "/music/e.mp3");
}

} // namespace
