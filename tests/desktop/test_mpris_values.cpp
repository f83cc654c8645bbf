// The translations between the player's values and the desktop controls' ones, without a bus: the
// volume slider and the amplitude, the Repeat box and the loop status, a song and its metadata, a
// URI and the local file it names.
#include "player/desktop/MprisValues.h"
#include "player/common/TextBound.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The slider counts hundredths of a decibel, so the amplitude is 10^(position/2000): position -602
// gives about 0.5. Walking the whole range shows that the rounding on the way back loses no
// position, so a desktop that writes back the volume it just read leaves the slider where it was.
TEST(MprisValues, EverySliderPositionComesBackFromItsAmplitude)
{
    for (int position = mpris::kVolumeMin; position <= mpris::kVolumeMax; ++position) {
        const double amplitude = mpris::AmplitudeFromVolume(position);
        // An assertion instead of an expectation ends the loop at the first wrong position, where
        // a broken formula would otherwise report thousands.
        ASSERT_EQ(mpris::VolumeFromAmplitude(amplitude), position) << position;
        ASSERT_NEAR(20 * std::log10(amplitude), position / 100.0, 1e-9) << position;
    }
}

TEST(MprisValues, AmplitudesOutsideTheSlidersRangeGoToItsEnds)
{
    // Worked through 2000 * log10(amplitude): 0.5 gives -602.06, rounded to -602, and 0.001 gives
    // -6000, held at -3000. Zero and negative amplitudes have no finite logarithm, yet they must
    // land on the lowest position, and the infinities go to the end on their side. NaN has no side
    // at all, so it gives no position.
    const struct
    {
        double amplitude;
        std::optional<int> position;
    } cases[] = {{1.0, 0},         {0.5, -602},      {0.1, -2000},    {2.0, 0},
                 {1e300, 0},       {0.0, -3000},     {-0.5, -3000},   {0.001, -3000},
                 {std::numeric_limits<double>::infinity(), 0},
                 {-std::numeric_limits<double>::infinity(), -3000},
                 {std::nan(""), std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(mpris::VolumeFromAmplitude(c.amplitude), c.position) << c.amplitude;
}

TEST(MprisValues, TheRepeatBoxIsNoneOrPlaylistAndTrackAsksForIt)
{
    EXPECT_EQ(mpris::LoopStatusFor(false), QStringLiteral("None"));
    EXPECT_EQ(mpris::LoopStatusFor(true), QStringLiteral("Playlist"));
    // An empty optional does not equal false, so this also shows that "None" was recognised and
    // not merely left unanswered.
    EXPECT_EQ(mpris::RepeatFor(QStringLiteral("None")), false);
    EXPECT_EQ(mpris::RepeatFor(QStringLiteral("Playlist")), true);
    EXPECT_EQ(mpris::RepeatFor(QStringLiteral("Track")), true);
    // Words are matched exactly, with case and trailing space counting; anything else gives no
    // answer, which a caller can tell apart from a request to switch repeating off.
    for (const char *word : {"", "none", "track", "All", "Playlist "})
        EXPECT_EQ(mpris::RepeatFor(QString::fromLatin1(word)), std::nullopt) << word;
}

TEST(MprisValues, TheMetadataOfASong)
{
    // The explicit length of 7 carries the zero characters into the strings; without it fromLatin1
    // would stop at the first one and the checks on padding below would prove nothing.
    MprisSong song{QStringLiteral("/music/A b#c.mp3"), QString::fromLatin1("Title\0\0", 7), QString::fromLatin1("Art\0ist", 7),
                   QStringLiteral("Album"), 227.4, {}};
    const QVariantMap map = mpris::MetadataFor(song, mpris::TrackId(7));
    EXPECT_FALSE(map.contains(QStringLiteral("mpris:artUrl"))) << "no cover, no art";
    EXPECT_EQ(map.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), QStringLiteral("/org/quenlo/Quenlo/track/7"));
    // The variant's own type decides the type sent over D-Bus, and toLongLong below would convert
    // a double just as well, so the type needs a check of its own.
    EXPECT_EQ(map.value(QStringLiteral("mpris:length")).metaType(), QMetaType::fromType<qint64>());
    // Seconds become microseconds: 227.4 * 1,000,000.
    EXPECT_EQ(map.value(QStringLiteral("mpris:length")).toLongLong(), 227400000);
    // The padding of a tag field is no part of the text a desktop shows.
    EXPECT_EQ(map.value(QStringLiteral("xesam:title")), QStringLiteral("Title"));
    // The artist is a list even for one name. The zero inside "Art\0ist" is dropped and the text
    // after it kept, so the value is not simply cut at the first zero.
    EXPECT_EQ(map.value(QStringLiteral("xesam:artist")), QStringList{QStringLiteral("Artist")});
    EXPECT_EQ(map.value(QStringLiteral("xesam:album")), QStringLiteral("Album"));
    // A bare # would start a fragment and cut the file name short, so it must be written as %23.
    EXPECT_EQ(map.value(QStringLiteral("xesam:url")), QStringLiteral("file:///music/A%20b%23c.mp3"));

    song.artUrl = QStringLiteral("file:///cache/quenlo/art/0a1b.jpg");
    EXPECT_EQ(mpris::MetadataFor(song, mpris::TrackId(7)).value(QStringLiteral("mpris:artUrl")), song.artUrl);

    // A length not known yet is left out, never told as 0 (nor as a negative time).
    for (const double unknown : {0.0, -1.0}) {
        song.lengthSeconds = unknown;
        const QVariantMap withoutLength = mpris::MetadataFor(song, mpris::TrackId(7));
        EXPECT_FALSE(withoutLength.contains(QStringLiteral("mpris:length"))) << unknown;
        EXPECT_EQ(withoutLength.value(QStringLiteral("xesam:title")), QStringLiteral("Title"));
    }
    song.lengthSeconds = 227.4;

    // A title of millions of characters (a playlist file's, a tag's) reaches the desktop bounded,
    // cut between characters, never inside a surrogate pair.
    const QString guitar = QString::fromUtf8("\xF0\x9F\x8E\xB8");
    // The guitar takes two UTF-16 units. Behind MaxTextChars - 1 letters, a plain cut at
    // MaxTextChars would split the first one, so the title and album must end one unit earlier.
    // The artist starts one letter later, so its first guitar ends exactly at the limit and is
    // kept.
    const QString huge = QString(QStringLiteral("x")).repeated(common::MaxTextChars - 1) + guitar.repeated(1'000'000);
    const MprisSong flood{song.path, huge, huge.mid(1), huge, 1.0, {}};
    const QVariantMap bounded = mpris::MetadataFor(flood, mpris::TrackId(9));
    for (const QString &text : {bounded.value(QStringLiteral("xesam:title")).toString(),
                                bounded.value(QStringLiteral("xesam:artist")).toStringList().value(0),
                                bounded.value(QStringLiteral("xesam:album")).toString()}) {
        EXPECT_LE(text.size(), common::MaxTextChars);
        EXPECT_GE(text.size(), common::MaxTextChars - 1);
        EXPECT_FALSE(text.back().isHighSurrogate()) << "a whole character last";
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(bounded.value(QStringLiteral("xesam:title")).toString() == huge.left(common::MaxTextChars - 1));
    EXPECT_TRUE(bounded.value(QStringLiteral("xesam:artist")).toStringList().value(0) == huge.mid(1, common::MaxTextChars));

    const QVariantMap none = mpris::MetadataFor(MprisSong{}, mpris::TrackId(8));
    // Empty fields are left out instead of being sent as empty texts, and a song without a path is
    // given the "no track" id although number 8 was passed.
    EXPECT_EQ(none.keys(), QStringList{QStringLiteral("mpris:trackid")});
    EXPECT_EQ(none.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(), mpris::NoTrack());
}

TEST(MprisValues, OnlyFileUrisOfExistingLocalFilesAreOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space, # and % all change under URI encoding, so a path decoded too little, or twice,
    // would not match.
    const QString song = dir.filePath(QStringLiteral("a b#c%.wav"));
    ASSERT_TRUE(fixtures::writeAll(song, "RIFF"));
    const QString encoded = QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded);
    const struct
    {
        QString uri;
        QString path;   // empty: refused
    } cases[] = {
        {encoded, song},
        {QStringLiteral("FILE:") + encoded.mid(5), song},
        {QStringLiteral("file://localhost") + encoded.mid(7), song},
        {QStringLiteral("file://elsewhere") + encoded.mid(7), {}},
        {encoded + QStringLiteral("?x"), {}},
        {encoded + QStringLiteral("#x"), {}},
        {QStringLiteral("ftp://example.com/a.wav"), {}},
        // A station's address is opened as the address (whether it answers is found when it plays).
        {QStringLiteral("http://example.com/a.wav"), QStringLiteral("http://example.com/a.wav")},
        {QStringLiteral("https://example.com/live"), QStringLiteral("https://example.com/live")},
        {QStringLiteral("http:///a.wav"), {}},
        {QStringLiteral("file:relative.wav"), {}},
        {QStringLiteral("/plain/path.wav"), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("file://") + dir.path() + QStringLiteral("/a%00b.wav"), {}},
        {encoded + QChar(u'\0'), {}},
        {QUrl::fromLocalFile(dir.path()).toString(), {}},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav"))).toString(), {}},
        {QStringLiteral("file:///%zz.wav"), {}},
    };
    for (const auto &c : cases) {
        const common::Outcome<QString> file = mpris::LocalFileFromUri(c.uri);
        EXPECT_EQ(file ? *file : QString(), c.path) << c.uri.toStdString();
        // A refusal must carry a message and an accepted URI must carry none.
        EXPECT_EQ(file.message().isEmpty(), !c.path.isEmpty()) << c.uri.toStdString() << ": " << file.message().toStdString();
    }
}

} // namespace
