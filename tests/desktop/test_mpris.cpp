// The player's desktop controls (MPRIS2) on a private session bus, with the real window on the
// scripted engine, driven by clients nobody here wrote: playerctl, gdbus and dbus-send. What is
// checked is what the player did (the engine's commands, the boxes, the sliders, the files it
// saved) and what it told the bus (properties, replies, signals).
#include "tests/desktop/MprisTestSupport.h"
#include "tests/shell/WindowFixture.h"

#include "player/common/FileKinds.h"
#include "player/desktop/MprisValues.h"
#include "player/playlist/PlaylistModel.h"
#include "player/tags/CoverArt.h"
#include "tests/support/SlowDisk.h"
#include "tests/support/TaggedFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace mpristest;

namespace {

[[maybe_unused]] const ::testing::Environment *const bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.quenlo");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class Mpris : public WindowFixture
{
public:   // the cases' own lambdas use these too
    using WindowFixture::played;
    using WindowFixture::songs;
    using WindowFixture::tick;
    using WindowFixture::window;

    // WindowFixture's window on `count` songs, on the bus.
    void open(int count, double seconds = 200.0)
    {
        WindowFixture::open(count, seconds);
        ASSERT_TRUE(window);
        ASSERT_EQ(window->controller().desktopBusName(), kName);
        settle();
        engine.clearCalls();
    }

    // What the player has still to tell the bus goes out now, before a signal log starts
    // listening: it is told once the event at hand is done.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }

    void click(const char *name) { QTest::mouseClick(child(*window, name), Qt::LeftButton); }
    std::string calls() const { return engine.calls().join(QStringLiteral(", ")).toStdString(); }
    QCheckBox *box(const char *name) { return child<QCheckBox>(*window, name); }
    QSlider *volume() { return child<QSlider>(*window, "Slider1"); }
    // The current track id, as playerctl reads it (it prints an object path in quotes).
    QString trackId()
    {
        QString id = ctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")});
        id.remove(QLatin1Char('\''));
        return id;
    }
    // An object path as gdbus takes it.
    static QString quoted(const QString &path) { return QStringLiteral("objectpath '%1'").arg(path); }

    // Runs playerctl and expects it to succeed.
    QString ctl(const QStringList &args)
    {
        const Client c = playerctl(args);
        EXPECT_TRUE(c.ok()) << args.join(QLatin1Char(' ')).toStdString() << ": " << c.text();
        return c.out;
    }

    // Waits until the log has seen n PropertiesChanged (and the Seeked ones asked for).
    bool seen(const SignalLog &log, std::size_t changes, std::size_t seeks = 0)
    {
        return waitUntil([&] { return log.changes.size() >= changes && log.seeks.size() >= seeks; });
    }

    // Something that certainly sends one PropertiesChanged of its own (the Shuffle box), after
    // which every signal sent before it has arrived: signals keep their order on the bus.
    void fence(SignalLog &log)
    {
        const std::size_t before = log.changes.size();
        box("cbShuffle")->click();
        ASSERT_TRUE(seen(log, before + 1));
        box("cbShuffle")->click();
        ASSERT_TRUE(seen(log, before + 2));
    }

};

// ---- the player as a whole ----

TEST_F(Mpris, ThePlayerIntroducesItselfOnTheBus)
{
    open(1);
    QStringList mimeTypes;
    for (const QString &type : file_kinds::MimeTypes())
        mimeTypes << QLatin1Char('\'') + type + QLatin1Char('\'');
    ASSERT_GE(file_kinds::MimeTypes().size(), 10);
    struct Case
    {
        const char *property;
        QString printed;  // as gdbus prints the reply
    };
    const Case cases[] = {
        {"Identity", QStringLiteral("(<'Quenlo'>,)")},
        {"DesktopEntry", QStringLiteral("(<'org.quenlo.Quenlo'>,)")},
        {"CanQuit", QStringLiteral("(<true>,)")},
        {"CanRaise", QStringLiteral("(<true>,)")},
        {"HasTrackList", QStringLiteral("(<false>,)")},
        {"SupportedUriSchemes", QStringLiteral("(<['file']>,)")},
        {"SupportedMimeTypes", QStringLiteral("(<[%1]>,)").arg(mimeTypes.join(QStringLiteral(", ")))},
    };
    for (const Case &c : cases) {
        const Client reply = gdbusGet(kName, kRoot, QString::fromLatin1(c.property));
        ASSERT_TRUE(reply.ok()) << c.property << ": " << reply.text();
        EXPECT_EQ(reply.out, c.printed) << c.property;
    }
    for (const char *type : {"audio/mpeg", "audio/x-wav", "audio/midi", "audio/x-midi"})
        EXPECT_TRUE(file_kinds::MimeTypes().contains(QString::fromLatin1(type))) << type;

    // The fixed player properties.
    const Case player[] = {{"Rate", QStringLiteral("(<1.0>,)")},
                           {"MinimumRate", QStringLiteral("(<1.0>,)")},
                           {"MaximumRate", QStringLiteral("(<1.0>,)")},
                           {"CanControl", QStringLiteral("(<true>,)")}};
    for (const Case &c : player) {
        const Client reply = gdbusGet(kName, kPlayer, QString::fromLatin1(c.property));
        ASSERT_TRUE(reply.ok()) << c.property << ": " << reply.text();
        EXPECT_EQ(reply.out, c.printed) << c.property;
    }
}

// ---- the transport: each command runs what its button runs ----

TEST_F(Mpris, EachCommandRunsWhatItsButtonRuns)
{
    struct Case
    {
        const char *name;
        std::function<void(Mpris &)> before;
        const char *command;
        std::function<QStringList(const Mpris &)> calls;
        const char *status;
        bool stoppedByUser;
    };
    const auto none = [](Mpris &) {};
    const auto playing = [](Mpris &t) { t.click("imgPlay"); };
    const auto paused = [](Mpris &t) {
        t.click("imgPlay");
        t.click("imgPause");
    };
    const Case cases[] = {
        {"play from a stop starts the shown song", none, "play", [](const Mpris &t) { return t.played(1); }, "Playing", false},
        {"play while paused resumes", paused, "play", [](const Mpris &) { return QStringList{"MediaPlay"}; }, "Playing", false},
        {"play while playing does nothing", playing, "play", [](const Mpris &) { return QStringList{}; }, "Playing", false},
        {"pause while playing pauses", playing, "pause", [](const Mpris &) { return QStringList{"MediaPause"}; }, "Paused", false},
        {"pause while paused does nothing", paused, "pause", [](const Mpris &) { return QStringList{}; }, "Paused", false},
        {"pause from a stop does not start", none, "pause", [](const Mpris &) { return QStringList{}; }, "Stopped", true},
        {"play-pause while playing pauses", playing, "play-pause", [](const Mpris &) { return QStringList{"MediaPause"}; }, "Paused", false},
        {"play-pause while paused resumes", paused, "play-pause", [](const Mpris &) { return QStringList{"MediaPlay"}; }, "Playing", false},
        {"play-pause from a stop starts", none, "play-pause", [](const Mpris &t) { return t.played(1); }, "Playing", false},
        {"stop", playing, "stop", [](const Mpris &) { return QStringList{"MediaStop", "MediaPosition 0"}; }, "Stopped", true},
        {"next", playing, "next", [](const Mpris &t) { return t.played(2); }, "Playing", false},
        {"previous wraps from the first song to the last", playing, "previous", [](const Mpris &t) { return t.played(3); }, "Playing", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(3);
        c.before(*this);
        engine.clearCalls();
        ctl({QString::fromLatin1(c.command)});
        EXPECT_EQ(engine.calls(), c.calls(*this)) << calls();
        EXPECT_EQ(ctl({QStringLiteral("status")}), QString::fromLatin1(c.status));
        EXPECT_EQ(window->controller().state().bStoppedByUser, c.stoppedByUser);
        window.reset();
        songs.clear();
    }
}

TEST_F(Mpris, NextAndPreviousKeepTheRulesOfTheListShuffleAndRepeat)
{
    open(3);
    click("imgPlay");
    ctl({QStringLiteral("next")});
    ctl({QStringLiteral("next")});
    ASSERT_EQ(window->controller().playOrder().Current(), 3);

    // The end of the list without Repeat: the first song is shown, not played, and the player
    // rests there as after its own Next.
    engine.clearCalls();
    ctl({QStringLiteral("next")});
    EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaFile ") + songs[0]}) << calls();
    EXPECT_TRUE(window->controller().state().bStoppedByUser);
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

    // With Repeat on, the last song is followed by the first, playing.
    ctl({QStringLiteral("previous")});
    ASSERT_EQ(window->controller().playOrder().Current(), 3);
    box("cbRepeat")->click();
    engine.clearCalls();
    ctl({QStringLiteral("next")});
    EXPECT_EQ(engine.calls(), played(1)) << calls();

    // With Shuffle on, Next never picks the song that is on.
    box("cbShuffle")->click();
    for (int i = 0; i < 6; ++i) {
        const int before = window->controller().playOrder().Current();
        ctl({QStringLiteral("next")});
        EXPECT_NE(window->controller().playOrder().Current(), before);
        EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    }
}

TEST_F(Mpris, SeeksAndSetPositionMoveThePlaceAndTellTheBus)
{
    open(3);
    click("imgPlay");
    SignalLog log;
    // Whatever the start told the bus has arrived before the log starts afresh.
    fence(log);
    log.clear();
    engine.scriptPosition(50);
    struct Case
    {
        QStringList args;
        double position;   // where the engine was sent
    };
    const Case cases[] = {{{"position", "30"}, 30},
                          {{"position", "10+"}, 40},
                          {{"position", "100-"}, 0},
                          {{"position", "199.5"}, 199.5}};
    for (const Case &c : cases) {
        engine.clearCalls();
        const std::size_t seeksBefore = log.seeks.size();
        ctl(c.args);
        EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaPosition ") + QString::number(c.position)})
            << c.args.join(' ').toStdString() << ": " << calls();
        ASSERT_TRUE(seen(log, 0, seeksBefore + 1)) << c.args.join(' ').toStdString();
        EXPECT_EQ(log.seeks.back(), qlonglong(std::llround(c.position * 1e6)));
        EXPECT_EQ(gdbusGet(kName, kPlayer, QStringLiteral("Position")).out,
                  QStringLiteral("(<int64 %1>,)").arg(std::llround(c.position * 1e6)));
    }
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);

    // Past the end the song is over: the next one plays.
    engine.clearCalls();
    ctl({QStringLiteral("position"), QStringLiteral("10+")});
    EXPECT_EQ(engine.calls(), played(2)) << calls();

    // A SetPosition meant for the song before is stale, and one past the end is no place: both
    // are ignored.
    const QString old = mpris::TrackId(1).path();
    const QString current = trackId();
    ASSERT_NE(current, old);
    engine.clearCalls();
    for (const QStringList &args : {QStringList{quoted(old), QStringLiteral("int64 30000000")},
                                    QStringList{quoted(current), QStringLiteral("int64 300000000")},
                                    QStringList{quoted(current), QStringLiteral("int64 -5")}}) {
        const Client reply = gdbusCall(kName, kPlayer + QStringLiteral(".SetPosition"), args);
        EXPECT_TRUE(reply.ok()) << reply.text();
    }
    EXPECT_TRUE(engine.calls().isEmpty()) << calls();
    const Client good = gdbusCall(kName, kPlayer + QStringLiteral(".SetPosition"),
                                  {quoted(current), QStringLiteral("int64 30000000")});
    EXPECT_TRUE(good.ok()) << good.text();
    EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaPosition 30")}) << calls();
}

TEST_F(Mpris, TheVolumeIsTheSlidersAsAnAmplitudeAndAWriteIsAUsersMove)
{
    open(1);
    struct Case
    {
        const char *written;
        int slider;   // hundredths of a dB
    };
    const Case cases[] = {{"1.0", 0}, {"0.5", -602}, {"0.1", -2000}, {"0.0", -3000}, {"0.01", -3000}, {"0.9", -92}};
    for (const Case &c : cases) {
        engine.clearCalls();
        ctl({QStringLiteral("volume"), QString::fromLatin1(c.written)});
        EXPECT_EQ(volume()->value(), c.slider) << c.written;
        // The engine hears it as it hears a move of the slider.
        EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaVolume %1").arg(c.slider)}) << c.written << ": " << calls();
        const double readBack = ctl({QStringLiteral("volume")}).toDouble();
        EXPECT_NEAR(readBack, std::pow(10.0, c.slider / 2000.0), 1e-4) << c.written;
    }
    // A louder request than the slider goes gives its right end.
    volume()->setValue(-1000);
    const Client loud = gdbusCall(kName, QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                  {kPlayer, QStringLiteral("Volume"), QStringLiteral("<2.5>")});
    EXPECT_TRUE(loud.ok()) << loud.text();
    EXPECT_EQ(volume()->value(), 0);

    // What the bus set is saved with the settings, as the user's own move would be.
    ctl({QStringLiteral("volume"), QStringLiteral("0.5")});
    window->controller().state().options.saveSettings = true;
    window->close();
    const QString ini = QString::fromUtf8(fixtures::readAll(images + QStringLiteral("skin.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("-602 //"))) << ini.toStdString();
}

TEST_F(Mpris, LoopAndShuffleAreTheBoxes)
{
    open(2);
    struct Case
    {
        const char *command;
        const char *value;
        bool repeat;
        const char *readBack;
    };
    // The Repeat box repeats the list: Track turns it on and reads back as Playlist.
    const Case loops[] = {{"loop", "Track", true, "Playlist"},
                          {"loop", "None", false, "None"},
                          {"loop", "Playlist", true, "Playlist"},
                          {"loop", "None", false, "None"}};
    for (const Case &c : loops) {
        ctl({QString::fromLatin1(c.command), QString::fromLatin1(c.value)});
        EXPECT_EQ(box("cbRepeat")->isChecked(), c.repeat) << c.value;
        EXPECT_EQ(ctl({QString::fromLatin1(c.command)}), QString::fromLatin1(c.readBack)) << c.value;
    }
    const Case shuffles[] = {{"shuffle", "On", true, "On"},
                             {"shuffle", "Off", false, "Off"},
                             {"shuffle", "Toggle", true, "On"},
                             {"shuffle", "Toggle", false, "Off"}};
    for (const Case &c : shuffles) {
        ctl({QString::fromLatin1(c.command), QString::fromLatin1(c.value)});
        EXPECT_EQ(box("cbShuffle")->isChecked(), c.repeat) << c.value;
        EXPECT_EQ(ctl({QString::fromLatin1(c.command)}), QString::fromLatin1(c.readBack)) << c.value;
    }
    // The boxes read by what they show: a greyed Repeat box is not on.
    box("cbRepeat")->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(ctl({QStringLiteral("loop")}), QStringLiteral("None"));

    // A written Track is answered with Playlist even when the box was on already.
    box("cbRepeat")->setChecked(true);
    SignalLog log;
    ctl({QStringLiteral("loop"), QStringLiteral("Track")});
    ASSERT_TRUE(seen(log, 1));
    EXPECT_EQ(log.changes.back().values, (QVariantMap{{QStringLiteral("LoopStatus"), QStringLiteral("Playlist")}}));
}

TEST_F(Mpris, TheMetadataIsTheCurrentSongs)
{
    const QString tagged = dir.path() + QStringLiteral("/night tune.mp3");
    ASSERT_TRUE(fixtures::makeMp3(tagged, 0.3, 440,
                                  {"--id3v1-only", "--tt", "Night Tune", "--ta", "The Band", "--tl", "First Album"}));
    engine.setDurationFor(tagged, 227.4);
    open(1);
    ASSERT_TRUE(window->controller().playlist().AddSong(tagged));
    const QString format = QStringLiteral("{{mpris:length}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{xesam:url}}");

    // Song 1, shown at start-up: a wave file without tags, named from its file.
    const PlaylistModel &model = window->controller().playlist().model();
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format}),
              QStringLiteral("200000000|%1|%2||%3")
                  .arg(model.Title(1), model.Artist(1), QUrl::fromLocalFile(songs[0]).toString(QUrl::FullyEncoded)));
    const QString firstId = trackId();

    ctl({QStringLiteral("next")});
    // The album is read beside the window's thread and told once known.
    const QString second = QStringLiteral("227400000|Night Tune|The Band|First Album|file://%1")
                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(tagged, "/")));
    QString told;
    EXPECT_TRUE(waitUntil([&] {
        told = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
        return told == second;
    })) << told.toStdString();
    EXPECT_TRUE(ctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}).contains(QStringLiteral("night%20tune.mp3")));
    const QString secondId = trackId();
    EXPECT_NE(firstId, secondId);
    EXPECT_TRUE(secondId.startsWith(QLatin1Char('/'))) << secondId.toStdString();

    // The types as the bus carries them: an object path, a 64-bit length, the artist as a list.
    const Client raw = gdbusGet(kName, kPlayer, QStringLiteral("Metadata"));
    ASSERT_TRUE(raw.ok()) << raw.text();
    EXPECT_TRUE(raw.out.contains(QStringLiteral("'mpris:trackid': <objectpath '%1'>").arg(secondId))) << raw.out.toStdString();
    EXPECT_TRUE(raw.out.contains(QStringLiteral("'mpris:length': <int64 227400000>"))) << raw.out.toStdString();
    EXPECT_TRUE(raw.out.contains(QStringLiteral("'xesam:artist': <['The Band']>"))) << raw.out.toStdString();

    // An MP3 named by its ID3v2 tag alone gives its album from there.
    const QString v2 = dir.path() + QStringLiteral("/v2.mp3");
    ASSERT_TRUE(fixtures::makeMp3(v2, 0.3, 440, {"--id3v2-only", "--tt", "Later", "--ta", "Other", "--tl", "Second Album"}));
    ASSERT_TRUE(window->controller().playlist().AddSong(v2));
    ctl({QStringLiteral("next")});
    EXPECT_TRUE(waitUntil([&] {
        told = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{xesam:title}}|{{xesam:album}}")});
        return told == QStringLiteral("Later|Second Album");
    })) << told.toStdString();
    ctl({QStringLiteral("previous")});

    // The same song started again is a new track.
    click("imgPlay");
    EXPECT_NE(trackId(), secondId);

    // Nothing open: only the no-track id.
    window->controller().playlist().Clear();
    engine.setMediaFile(QString());
    const Client empty = gdbusGet(kName, kPlayer, QStringLiteral("Metadata"));
    ASSERT_TRUE(empty.ok()) << empty.text();
    EXPECT_EQ(empty.out, QStringLiteral("(<{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/NoTrack'>}>,)"));
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
}

// A song on a disk whose reads do not end for now: the window and the bus answer meanwhile (the
// title from the song's row, no album yet), and once the reads may end the album is told. A helper
// thread ends the reads after a long while whatever happens, so a player that waits for them on the
// window's thread comes back, and the test tells it.
TEST_F(Mpris, TheWindowAnswersWhileTheSongsTagReadWaits)
{
    const QString source = dir.path() + QStringLiteral("/slow-source");
    const QString slow = dir.path() + QStringLiteral("/slow");
    const QString gate = dir.path() + QStringLiteral("/reads-wait");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(slow));
    ASSERT_TRUE(fixtures::makeMp3(source + QStringLiteral("/tune.mp3"), 0.3, 440,
                                  {"--id3v1-only", "--tt", "Slow Tune", "--ta", "Far Band", "--tl", "Far Album"}));
    fixtures::SlowDisk disk(source, slow, 0, gate);
    if (!disk.mounted())
        GTEST_SKIP() << disk.problem().toStdString();
    const QString song = slow + QStringLiteral("/tune.mp3");
    open(1);
    ASSERT_TRUE(window->controller().playlist().AddSong(song));

    ASSERT_TRUE(fixtures::writeAll(gate, ""));
    fixtures::GateKeeper keeper(gate);
    const auto openGate = [&] { keeper.open(); };

    const QString format = QStringLiteral("{{xesam:title}}|{{xesam:album}}");
    ctl({QStringLiteral("next")});
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format}), QStringLiteral("Slow Tune|"));
    box("cbShuffle")->click();
    EXPECT_EQ(ctl({QStringLiteral("shuffle")}), QStringLiteral("On"));
    EXPECT_FALSE(keeper.forced()) << "the window waited for the disk";

    SignalLog log;
    settle();
    openGate();
    EXPECT_TRUE(seen(log, 1));
    QString told;
    EXPECT_TRUE(waitUntil([&] {
        told = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
        return told == QStringLiteral("Slow Tune|Far Album");
    })) << told.toStdString();
    EXPECT_FALSE(keeper.forced());
}

// A FLAC song (the later types' rows are made the same way) tells its own tag's texts, its length and
// its embedded cover, copied into the user's cache; an MP3 whose folder holds a cover.jpg tells that.
TEST_F(Mpris, TheMetadataOfAFlacSongHasItsTagsLengthAndCover)
{
    const QString flac = dir.path() + QStringLiteral("/album/ripped.flac");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/album")));
    ASSERT_TRUE(fixtures::makeTaggedSong(flac, 0.3));
    ASSERT_TRUE(fixtures::writeTags(flac, {QStringLiteral("Ripped Tune"), QStringLiteral("Disc Band"), QStringLiteral("The CD")}));
    const QByteArray jpeg = fixtures::makePicture(120, 90);
    ASSERT_TRUE(fixtures::embedPicture(flac, jpeg, QStringLiteral("image/jpeg")));
    const QString cover = coverart::DefaultCacheFolder() + QLatin1Char('/')
                          + QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1).toHex())
                          + QStringLiteral(".jpg");
    QFile::remove(cover);
    engine.setDurationFor(flac, 61.5);
    open(1);
    // Song 1 (a wave file with no cover anywhere) tells no art.
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("[{{mpris:artUrl}}]")}),
              QStringLiteral("[]"));
    window->controller().OpenPaths({flac}, true);
    const QString format = QStringLiteral("{{mpris:length}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:artUrl}}");
    const QString expected = QStringLiteral("61500000|Ripped Tune|Disc Band|The CD|%1")
                                 .arg(QUrl::fromLocalFile(cover).toString(QUrl::FullyEncoded));
    QString told;
    EXPECT_TRUE(waitUntil([&] {
        told = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
        return told == expected;
    })) << told.toStdString();
    EXPECT_EQ(QImage(cover).size(), QSize(120, 90)) << "the cached copy shows the picture";

    const QString mp3 = dir.path() + QStringLiteral("/album/plain.mp3");
    ASSERT_TRUE(fixtures::makeMp3(mp3, 0.3));
    ASSERT_TRUE(fixtures::writeAll(dir.path() + QStringLiteral("/album/cover.jpg"), jpeg));
    window->controller().OpenPaths({mp3}, true);
    const QString beside = QUrl::fromLocalFile(dir.path() + QStringLiteral("/album/cover.jpg")).toString(QUrl::FullyEncoded);
    EXPECT_TRUE(waitUntil([&] {
        // Asked through a format: until the cover beside it is found the key is not there yet,
        // which playerctl's key form reports as a failure rather than as nothing.
        told = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{mpris:artUrl}}")});
        return told == beside;
    })) << told.toStdString();
    QFile::remove(cover);
}

TEST_F(Mpris, OpenUriAddsTheFileAndPlaysItAndRefusesWhatIsNoLocalSong)
{
    open(2);
    const QString extra = dir.path() + QStringLiteral("/new song.wav");
    ASSERT_TRUE(fixtures::makeToneWav(extra, 0.2));
    engine.clearCalls();
    ctl({QStringLiteral("open"), QUrl::fromLocalFile(extra).toString(QUrl::FullyEncoded)});
    ASSERT_EQ(window->controller().playlist().model().Count(), 3);
    EXPECT_EQ(window->controller().playlist().model().Path(3), extra);
    EXPECT_EQ(engine.calls(), (QStringList{QStringLiteral("MediaFile ") + extra, QStringLiteral("MediaPlay")})) << calls();
    EXPECT_EQ(window->controller().playOrder().Current(), 3);

    // A playlist file opens as the command line opens it: its songs are added and the first plays.
    const QString list = dir.path() + QStringLiteral("/more.mpl");
    ASSERT_TRUE(fixtures::writeAll(list, (songs[1] + "\r\n").toUtf8()));
    engine.clearCalls();
    ctl({QStringLiteral("open"), QUrl::fromLocalFile(list).toString(QUrl::FullyEncoded)});
    ASSERT_EQ(window->controller().playlist().model().Count(), 4);
    EXPECT_EQ(window->controller().playOrder().Current(), 4);
    EXPECT_EQ(engine.calls().mid(engine.calls().size() - 2), played(2)) << calls();
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);

    const QString text = dir.path() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(fixtures::writeAll(text, "not a song"));
    struct Case
    {
        QString uri;
        const char *error;
    };
    const Case cases[] = {
        {QStringLiteral("ftp://example.com/song.mp3"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("http:///song.mp3"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("file://elsewhere") + extra, "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("file://") + dir.path() + QStringLiteral("/a%00b.wav"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("file://") + dir.path() + QStringLiteral("/missing.wav"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QUrl::fromLocalFile(dir.path()).toString(), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("song1.wav"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("file:%1?x=1").arg(extra), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QUrl::fromLocalFile(text).toString(), "org.freedesktop.DBus.Error.NotSupported"},
    };
    engine.clearCalls();
    for (const Case &c : cases) {
        const Client reply = gdbusCall(kName, kPlayer + QStringLiteral(".OpenUri"), {c.uri});
        EXPECT_TRUE(reply.finished && reply.exitCode != 0) << c.uri.toStdString() << ": " << reply.text();
        EXPECT_TRUE(reply.err.contains(QString::fromLatin1(c.error))) << c.uri.toStdString() << ": " << reply.text();
    }
    EXPECT_EQ(window->controller().playlist().model().Count(), 4);
    EXPECT_TRUE(engine.calls().isEmpty()) << calls();
}

// A tree `depth` folders deep with one wave file at the bottom; a deep walk takes its time (each
// folder is opened by its whole path), long enough for a client's call to come in the middle.
QString deepTree(const QString &root, int depth, const QString &song)
{
    QString path = root;
    for (int level = 0; level < depth; ++level)
        path += QStringLiteral("/d");
    if (!QDir().mkpath(path) || !QFile::copy(song, path + QStringLiteral("/bottom.wav")))
        return {};
    return path + QStringLiteral("/bottom.wav");
}

// The desktop's OpenUri comes in while a folder walk runs: it waits at the door and is carried out
// after the walk, not inside it, so the file goes in after the walk's songs and is the one playing,
// and the caller is answered then.
TEST_F(Mpris, AnOpenUriDuringAFolderWalkIsCarriedOutAfterTheWalk)
{
    open(1);
    const QString asked = dir.path() + QStringLiteral("/asked.wav");
    ASSERT_TRUE(fixtures::makeToneWav(asked, 0.2));
    PlayerController &player = window->controller();
    bool waited = false;
    for (const int depth : {800, 1400, 1900}) {
        if (waited)
            break;
        const QString root = dir.path() + QStringLiteral("/tree%1").arg(depth);
        const QString bottom = deepTree(root, depth, asked);
        ASSERT_FALSE(bottom.isEmpty());
        player.playlist().Clear();
        engine.clearCalls();
        QStringList order;
        player.OpenPaths({root}, false, [&](int added) { order << QStringLiteral("walk added %1").arg(added); });
        ASSERT_TRUE(player.playlist().Walking());
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (player.playlist().Walking() && player.door().pending())
                waited = true;
        });
        watch.start();
        const Client reply = gdbusCall(kName, kPlayer + QStringLiteral(".OpenUri"), {QUrl::fromLocalFile(asked).toString()});
        order << QStringLiteral("answered");
        watch.stop();
        ASSERT_TRUE(reply.ok()) << reply.text();
        ASSERT_TRUE(walkEnds(*window));
        EXPECT_EQ(order, (QStringList{QStringLiteral("walk added 1"), QStringLiteral("answered")})) << depth;
        EXPECT_EQ(player.playlist().model().Filenames(), (QStringList{bottom, asked})) << depth;
        EXPECT_EQ(player.playOrder().Current(), 2) << depth;
        EXPECT_EQ(engine.MediaFile(), asked) << depth;
        EXPECT_EQ(engine.MediaState(), MediaEngine::Playing) << depth;
    }
    EXPECT_TRUE(waited) << "no call came while a walk ran";
}

TEST_F(Mpris, ACallOfTheWrongTypeGetsAnErrorReplyAndThePlayerGoesOn)
{
    open(2);
    const QString dest = QStringLiteral("--dest=") + kName;
    const QStringList calls[] = {
        {QStringLiteral("--print-reply"), dest, QStringLiteral("/org/mpris/MediaPlayer2"),
         QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"), QStringLiteral("string:ten")},
        {QStringLiteral("--print-reply"), dest, QStringLiteral("/org/mpris/MediaPlayer2"),
         QStringLiteral("org.mpris.MediaPlayer2.Player.SetPosition"), QStringLiteral("int64:5")},
        {QStringLiteral("--print-reply"), dest, QStringLiteral("/org/mpris/MediaPlayer2"),
         QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
         QStringLiteral("string:Volume"), QStringLiteral("variant:string:loud")},
        {QStringLiteral("--print-reply"), dest, QStringLiteral("/org/mpris/MediaPlayer2"),
         QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
         QStringLiteral("string:PlaybackStatus"), QStringLiteral("variant:string:Playing")},
        {QStringLiteral("--print-reply"), dest, QStringLiteral("/org/mpris/MediaPlayer2"),
         QStringLiteral("org.mpris.MediaPlayer2.Player.Fly")},
    };
    for (const QStringList &args : calls) {
        const Client reply = run(QStringLiteral("dbus-send"), args);
        EXPECT_TRUE(reply.finished && reply.exitCode != 0) << args.join(' ').toStdString() << ": " << reply.text();
        // The error's name is the bus library's own (a write of the wrong type is Qt's
        // InternalError); what counts is that the caller gets an error, not silence or a crash.
        EXPECT_TRUE(reply.err.startsWith(QStringLiteral("Error org."))) << args.join(QLatin1Char(' ')).toStdString() << ": " << reply.text();
    }
    EXPECT_TRUE(engine.calls().isEmpty()) << this->calls();
    EXPECT_EQ(volume()->value(), 0);
    // One speed: another rate changes nothing, a rate of nought pauses.
    click("imgPlay");
    engine.clearCalls();
    const auto setRate = [&](const char *rate) {
        return gdbusCall(kName, QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                         {kPlayer, QStringLiteral("Rate"), QString::fromLatin1(rate)});
    };
    EXPECT_TRUE(setRate("<2.0>").ok());
    EXPECT_TRUE(engine.calls().isEmpty()) << this->calls();
    EXPECT_TRUE(setRate("<0.0>").ok());
    EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaPause")}) << this->calls();
    engine.clearCalls();
    click("imgStop");
    engine.clearCalls();
    // Still there and answering.
    ctl({QStringLiteral("play")});
    EXPECT_EQ(engine.calls(), played(1)) << this->calls();
    EXPECT_EQ(gdbusGet(kName, kPlayer, QStringLiteral("Rate")).out, QStringLiteral("(<1.0>,)"));
}

TEST_F(Mpris, RaiseShowsTheWindowAndQuitRunsTheExitsShutDown)
{
    open(2);
    ASSERT_FALSE(window->isVisible());
    const Client raise = gdbusCall(kName, kRoot + QStringLiteral(".Raise"));
    ASSERT_TRUE(raise.ok()) << raise.text();
    EXPECT_TRUE(window->isVisible());
    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return window->isMinimized(); }));
    ASSERT_TRUE(gdbusCall(kName, kRoot + QStringLiteral(".Raise")).ok());
    EXPECT_TRUE(waitUntil([&] { return !window->isMinimized() && window->isVisible(); }));

    // Exit's shut-down: with its options on, the playlist and the settings are written.
    window->controller().state().options.savePlaylist = true;
    window->controller().state().options.saveSettings = true;
    box("cbRepeat")->setChecked(true);
    QFile::remove(images + QStringLiteral("skin.ini"));
    window->controller().playlist().model().RemoveSong(2);
    const Client quit = gdbusCall(kName, kRoot + QStringLiteral(".Quit"));
    ASSERT_TRUE(quit.ok()) << quit.text();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(fixtures::readAll(app + QStringLiteral("playlist.mpl")), songs[0].toUtf8() + "\r\n");
    EXPECT_TRUE(QFile::exists(images + QStringLiteral("skin.ini")));
    // A closed player is off the bus.
    EXPECT_TRUE(waitUntil([&] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kName).value(); }));
    EXPECT_TRUE(window->controller().desktopBusName().isEmpty());
}

// ---- what the bus is told ----

TEST_F(Mpris, EveryChangeIsToldWithOnlyWhatChangedWhoeverMadeIt)
{
    open(3);
    SignalLog log;
    struct Case
    {
        const char *name;
        std::function<void(Mpris &)> act;
        QStringList keys;   // of the one PropertiesChanged it brings
    };
    const Case cases[] = {
        {"the Play button", [](Mpris &t) { t.click("imgPlay"); }, {"Metadata,PlaybackStatus"}},
        {"the Pause button", [](Mpris &t) { t.click("imgPause"); }, {"PlaybackStatus"}},
        {"the Pause button again", [](Mpris &t) { t.click("imgPause"); }, {"PlaybackStatus"}},
        {"the Repeat box", [](Mpris &t) { t.box("cbRepeat")->click(); }, {"LoopStatus"}},
        {"the Shuffle box", [](Mpris &t) { t.box("cbShuffle")->click(); }, {"Shuffle"}},
        {"the Shuffle box again", [](Mpris &t) { t.box("cbShuffle")->click(); }, {"Shuffle"}},
        {"a wheel on the volume slider",
         [](Mpris &t) {
             QSlider *slider = t.volume();
             const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
             QWheelEvent wheel(at, slider->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(slider, &wheel);
         },
         {"Volume"}},
        {"the Next button", [](Mpris &t) { t.click("imgNext"); }, {"Metadata"}},
        {"the bus's Stop", [](Mpris &t) { t.ctl({QStringLiteral("stop")}); }, {"PlaybackStatus"}},
        {"the bus's loop", [](Mpris &t) { t.ctl({QStringLiteral("loop"), QStringLiteral("None")}); }, {"LoopStatus"}},
        {"the bus's volume", [](Mpris &t) { t.ctl({QStringLiteral("volume"), QStringLiteral("0.25")}); }, {"Volume"}},
        {"the list cleared", [](Mpris &t) { t.click("cmdClear"); },
         {"CanGoNext,CanGoPrevious"}},
    };
    for (const Case &c : cases) {
        log.clear();
        c.act(*this);
        ASSERT_TRUE(seen(log, 1)) << c.name;
        fence(log);
        ASSERT_GE(log.changes.size(), 3u) << c.name;
        EXPECT_EQ(log.changedKeys().mid(0, log.changes.size() - 2), c.keys) << c.name;
        EXPECT_EQ(log.changes.front().interface, kPlayer) << c.name;
    }
}

TEST_F(Mpris, TheValuesToldAreTheNewOnes)
{
    open(2);
    SignalLog log;
    click("imgPlay");
    ASSERT_TRUE(seen(log, 1));
    const QVariantMap first = log.changes.back().values;
    EXPECT_EQ(first.value(QStringLiteral("PlaybackStatus")), QStringLiteral("Playing"));
    const QVariantMap metadata = first.value(QStringLiteral("Metadata")).toMap();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")), window->controller().playlist().model().Title(1));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 200000000);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")), QUrl::fromLocalFile(songs[0]).toString());

    log.clear();
    volume()->setSliderPosition(-602);
    volume()->triggerAction(QAbstractSlider::SliderMove);
    ASSERT_TRUE(seen(log, 1));
    EXPECT_NEAR(log.changes.back().values.value(QStringLiteral("Volume")).toDouble(), 0.5, 1e-4);
}

TEST_F(Mpris, TheEndOfASongIsToldAndTheRunningPositionNever)
{
    open(3);
    click("imgPlay");
    SignalLog log;
    // Whatever the start told the bus has arrived before the log starts afresh.
    fence(log);
    log.clear();
    // Ticks while the song runs: the position moves, nothing is said of it.
    for (int second = 1; second <= 6; ++second) {
        engine.scriptPosition(second);
        tick();
    }
    fence(log);
    EXPECT_EQ(log.changes.size(), 2u) << log.changedKeys().join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(log.seeks.empty());

    // The song's end (the engine stopped by itself): the timer moves on to the next song, the bus learns of it and of the new
    // song's position.
    log.clear();
    engine.scriptEnd();
    tick();
    ASSERT_EQ(window->controller().playOrder().Current(), 2);
    ASSERT_TRUE(seen(log, 1, 1));
    const QVariantMap next = log.changes.front().values;
    EXPECT_EQ(next.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:url")),
              QUrl::fromLocalFile(songs[1]).toString());
    EXPECT_EQ(log.seeks.front(), 0);
    EXPECT_EQ(log.order.first(), QStringLiteral("changed"));

    // The end as the engine reports it (stopped by itself) on the last song: the list ends, the
    // first song is shown and the player stops.
    ctl({QStringLiteral("next")});
    ASSERT_EQ(window->controller().playOrder().Current(), 3);
    fence(log);
    log.clear();
    engine.scriptState(MediaEngine::Stopped);
    tick();
    ASSERT_TRUE(seen(log, 1));
    fence(log);
    QVariantMap merged;
    for (const auto &change : log.changes)
        merged.insert(change.values);
    EXPECT_EQ(merged.value(QStringLiteral("PlaybackStatus")), QStringLiteral("Stopped"));
    EXPECT_EQ(merged.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:url")),
              QUrl::fromLocalFile(songs[0]).toString());
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
}

TEST_F(Mpris, SeekedIsToldForAStopAndADragOfTheKnob)
{
    open(1, 240);
    click("imgPlay");
    engine.scriptPosition(100);
    SignalLog log;
    // Whatever the start told the bus has arrived before the log starts afresh.
    fence(log);
    log.clear();
    click("imgStop");
    ASSERT_TRUE(seen(log, 1, 1));
    EXPECT_EQ(log.seeks.back(), 0);

    click("imgPlay");
    // What the start told the bus has arrived before the log starts afresh.
    fence(log);
    log.clear();
    QWidget *bar = child(*window, "KelSlider1");
    QWidget *knob = bar->findChild<QWidget *>(QStringLiteral("Slider"));
    QWidget *label = bar->findChild<QWidget *>(QStringLiteral("lblPercent"));
    ASSERT_TRUE(knob && label);
    const auto onLabel = [&](int barX) { return QPoint(barX - knob->x() - label->x(), knob->height() / 2); };
    const int grab = knob->x() + 2;
    const int to = (bar->width() - knob->width()) / 2;
    QTest::mousePress(label, Qt::LeftButton, {}, onLabel(grab));
    QTest::mouseMove(label, onLabel(to));
    QTest::mouseRelease(label, Qt::LeftButton, {}, onLabel(to));
    ASSERT_TRUE(seen(log, 0, 1));
    EXPECT_EQ(log.seeks.back(), qlonglong(std::llround(engine.MediaPosition() * 1e6)));
    EXPECT_GT(engine.MediaPosition(), 60.0);
}

// ---- sharing the bus ----

TEST_F(Mpris, ANameAlreadyTakenLeavesThePlayerItsOwnInstanceName)
{
    QDBusConnection squatter = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.isConnected());
    ASSERT_TRUE(squatter.registerService(kName));
    const QString instance = kName + QStringLiteral(".instance%1").arg(::getpid());

    QByteArray list = dir.path().toUtf8() + "/song.wav\r\n";
    ASSERT_TRUE(fixtures::makeToneWav(dir.path() + QStringLiteral("/song.wav"), 0.2));
    ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), list));
    auto first = start();
    EXPECT_EQ(first->controller().desktopBusName(), instance);
    const Client identity = gdbusGet(instance, kRoot, QStringLiteral("Identity"));
    EXPECT_TRUE(identity.ok()) << identity.text();
    EXPECT_EQ(identity.out, QStringLiteral("(<'Quenlo'>,)"));
    const Client listed = run(QStringLiteral("playerctl"), {QStringLiteral("--list-all")});
    EXPECT_TRUE(listed.out.split(QLatin1Char('\n')).contains(QStringLiteral("quenlo.instance%1").arg(::getpid())))
        << listed.text();
    engine.clearCalls();
    ASSERT_TRUE(gdbusCall(instance, kPlayer + QStringLiteral(".PlayPause")).ok());
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing) << engine.calls().join(',').toStdString();

    // With that name taken too, a second player starts all the same, without desktop controls
    // and without a word.
    auto second = start();
    EXPECT_TRUE(second->controller().desktopBusName().isEmpty());
    second.reset();
    first.reset();
    squatter.unregisterService(kName);
    QDBusConnection::disconnectFromBus(QStringLiteral("squatter"));

    // The name is free again: the next player takes it.
    auto third = start();
    EXPECT_EQ(third->controller().desktopBusName(), kName);
}

// Run by the test below in a process of its own whose session bus address leads nowhere.
TEST_F(Mpris, DISABLED_WithoutABus)
{
    QByteArray list = dir.path().toUtf8() + "/song.wav\r\n";
    ASSERT_TRUE(fixtures::makeToneWav(dir.path() + QStringLiteral("/song.wav"), 0.2));
    ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), list));
    auto window = start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->controller().desktopBusName().isEmpty());
    QTest::mouseClick(child(*window, "imgPlay"), Qt::LeftButton);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    QTest::qWait(50);
    window->close();
    EXPECT_TRUE(messages.isEmpty());
}

TEST(MprisWithoutBus, ThePlayerRunsAsBeforeAndSaysNothing)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt itself would remark on a missing runtime folder; the player is the one that must be quiet.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quenlo-test-no-bus"));
    env.insert(QStringLiteral("QUENLO_TEST_WITHOUT_BUS"), QStringLiteral("1"));
    const Client child = run(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=Mpris.DISABLED_WithoutABus")},
                             env);
    EXPECT_TRUE(child.ok()) << child.text();
    EXPECT_TRUE(child.out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.text();
    EXPECT_TRUE(child.err.isEmpty()) << child.err.toStdString();
}

} // namespace

#include "moc_MprisTestSupport.cpp"
