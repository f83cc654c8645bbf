#pragma once
// A long listen on a real sound server, shared by its test and its benchmark: the real window on
// the GStreamer engine, playing into a private pulseaudio's null sink, through a playlist of every
// kind of song, changed over and over the ways a listener changes songs (Next, a double click on a
// row, short songs ending one into the next, seeks in between). What such a listen must not do is
// grow: each change opens a new pipeline beside the old one, so a pipeline, a thread, a file
// descriptor or a stream at the server kept by mistake adds up change after change.
#include "player/common/HeapGrowth.h"
#include "player/common/PlayStates.h"
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playlist/PlaylistModel.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/shell/window/frmMain.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SoundServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace longlisten {

constexpr int kLongWaitMs = 30000;

// What this process holds, read from /proc: resident memory, open descriptors, threads.
struct Holdings
{
    long rssKb = 0;
    int fds = 0;
    int threads = 0;
};

inline int entries(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

inline Holdings holdings()
{
    Holdings h;
    h.fds = entries("/proc/self/fd");
    h.threads = entries("/proc/self/task");
    const QByteArray status = fixtures::readAll(QStringLiteral("/proc/self/status"));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("VmRSS:"))
            h.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    return h;
}

// The player, its songs and its server. Build it, check problem() is empty, then change().
class Listen
{
public:
    // The playlist's rows, 1-based as the window counts them.
    enum Row { Midi = 1, Mp3, Flac, Opus, Wave, ShortWave, ShortFlac, ShortMp3, Rows = ShortMp3 };

    explicit Listen(const QString &skinImages) { problem_ = setUp(skinImages); }
    ~Listen()
    {
        window_.reset();
        engine_.reset();
    }

    QString problem() const { return problem_; }
    // What the window told the listener (nothing, on a good listen).
    QStringList messages() const { return messages_; }
    int changes() const { return changes_; }

private:
    // Everything the listen needs; what went wrong, or nothing.
    QString setUp(const QString &skinImages)
    {
        QStandardPaths::setTestModeEnabled(true);
        // As the player does from its start.
        common::BoundHeapGrowth();
        if (!server_.ok())
            return QStringLiteral("no sound server: ") + server_.problem();
        // Before the first sink of this process connects.
        server_.useInThisProcess();
        if (!makeSongs())
            return QStringLiteral("the songs could not be made");
        const QString images = dir_.path() + QStringLiteral("/app/images/");
        QDir().mkpath(images);
        const QDir skin(skinImages);
        for (const QString &name : skin.entryList(QDir::Files))
            QFile::copy(skin.filePath(name), images + name);
        QByteArray lines;
        for (const QString &path : songs_)
            lines += path.toUtf8() + "\r\n";
        fixtures::writeAll(dir_.path() + QStringLiteral("/app/playlist.mpl"), lines);
        engine_ = std::make_unique<EngineProxy>([] { return std::make_unique<GstMediaEngine>(); });
        // Every song that began, in order: a short song's whole play can fall between two looks.
        QObject::connect(engine_.get(), &MediaEngine::MediaNextStarted, &receiver_, [this] { began_ << engine_->MediaFile(); });
        QObject::connect(engine_.get(), &MediaEngine::MediaStateChanged, &receiver_, [this](int, int now) {
            if (now == PlayStates::Playing)
                began_ << engine_->MediaFile();
        });
        window_ = std::make_unique<frmMain>(PlayerServices{
            *engine_, dir_.path() + QStringLiteral("/store"), [this](const QString &text) { messages_ << text; },
            [this](const QString &, const QString &) { return dir_.path() + QStringLiteral("/app"); }});
        const common::Outcome<> started = window_->controller().Form_Load();
        if (!started)
            return started.message();
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            return QStringLiteral("the window was never shown");
        if (!gsttest::waitUntil([&] { return engine_->isSettled(); }, kLongWaitMs))
            return QStringLiteral("the engine never settled");
        if (!engine_->MediaOutputProblem().isEmpty())
            return engine_->MediaOutputProblem();
        return {};
    }

public:
    // One song change of a round of nine, each the way its place in the round says: a double
    // click on the MIDI song (every third round) or the wave one, a double click on the MP3 song,
    // Next through the long songs with a seek into some, Next to the first short song and then the
    // short songs' own gapless ends, and a double click once the last song has ended. False, with
    // problem(), when the change did not happen.
    bool change()
    {
        const int step = changes_ % 9;
        const int round = changes_ / 9;
        ++changes_;
        mark_ = began_.size();
        switch (step) {
        case 0: {
            const int row = round % 3 == 0 ? Midi : Wave;
            doubleClickRow(row);
            return playing(row);
        }
        case 1:
            doubleClickRow(Mp3);
            return playing(Mp3) && seek(3.0);
        case 2:
            click("imgNext");
            return playing(Flac) && seek(5.0);
        case 3:
            click("imgNext");
            return playing(Opus) && seek(2.0);
        case 4:
            click("imgNext");
            return playing(Wave);
        case 5:
            click("imgNext");
            return playing(ShortWave);
        case 6:
            return began(ShortFlac);
        case 7:
            return began(ShortMp3);
        default:
            // The last short song ends the playlist; a double click starts it again from there.
            if (!wait([&] { return engine_->MediaFile() != songs_.at(ShortMp3 - 1) || engine_->MediaState() != PlayStates::Playing; },
                      "the last song end"))
                return false;
            doubleClickRow(Flac);
            return playing(Flac);
        }
    }

    // Waits until the player has only the one song's stream at the server and nothing in flight
    // (an old pipeline goes after the new one sounds). The number of playback streams then.
    int settledStreams()
    {
        int count = -1;
        gsttest::waitUntil(
            [&] {
                count = streamsAtServer();
                return engine_->isSettled() && count <= 1;
            },
            kLongWaitMs);
        // Let the engine's thread finish what the last pipeline's end left it.
        gsttest::spin(200);
        return streamsAtServer();
    }

    int streamsAtServer() const
    {
        QByteArray out;
        if (!server_.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &out))
            return -1;
        return int(out.count('\n'));
    }

private:
    void fail(const QString &why) { problem_ = why; }

    bool makeSongs()
    {
        auto path = [&](const char *name) { return dir_.filePath(QString::fromLatin1(name)); };
        auto wav = [&](const char *name, double seconds, double hz) { return fixtures::makeToneWav(path(name), seconds, hz); };
        auto encode = [&](const char *program, QStringList args) { return fixtures::run(QString::fromLatin1(program), args); };
        const bool ok = fixtures::makeMidi(path("long.mid"), 20.0, 69) && fixtures::makeMp3(path("long.mp3"), 20.0, 440)
            && wav("long-flac.wav", 20.0, 550) && encode("flac", {"-s", "-f", path("long-flac.wav"), "-o", path("long.flac")})
            && wav("long-opus.wav", 20.0, 660) && encode("opusenc", {"--quiet", path("long-opus.wav"), path("long.opus")})
            && wav("long.wav", 20.0, 770) && wav("short.wav", 0.2, 440)
            && wav("short-flac.wav", 0.2, 550) && encode("flac", {"-s", "-f", path("short-flac.wav"), "-o", path("short.flac")})
            && fixtures::makeMp3(path("short.mp3"), 0.2, 660);
        songs_ = {path("long.mid"), path("long.mp3"), path("long.flac"), path("long.opus"),
                  path("long.wav"), path("short.wav"), path("short.flac"), path("short.mp3")};
        return ok;
    }

    template <class Condition>
    bool wait(Condition condition, const char *what)
    {
        if (gsttest::waitUntil(condition, kLongWaitMs))
            return true;
        fail(QStringLiteral("change %1: never saw %2 (playing %3, state %4, error \"%5\")")
                 .arg(changes_)
                 .arg(QString::fromLatin1(what), engine_->MediaFile())
                 .arg(engine_->MediaState())
                 .arg(engine_->MediaError()));
        return false;
    }

    // The row's song is the one playing, and its position moves.
    bool playing(int row)
    {
        const QString want = songs_.at(row - 1);
        return wait(
            [&] {
                return engine_->MediaFile() == want && engine_->MediaState() == PlayStates::Playing
                    && engine_->MediaPosition() > 0.0;
            },
            "the song play");
    }

    // The row's song began since this change was asked for (it may have ended by now).
    bool began(int row)
    {
        const QString want = songs_.at(row - 1);
        return wait([&] { return began_.mid(mark_).contains(want); }, "the song begin");
    }

    bool seek(double seconds)
    {
        window_->controller().transport().SeekTo(seconds);
        return wait([&] { return engine_->isSettled() && engine_->MediaPosition() >= seconds; }, "the seek");
    }

    QWidget *child(const char *name) const { return window_->findChild<QWidget *>(QString::fromLatin1(name)); }
    void click(const char *button) { QTest::mouseClick(child(button), Qt::LeftButton); }
    void doubleClickRow(int n)
    {
        auto *view = window_->findChild<PlaylistView *>(QStringLiteral("lstPlayList1"));
        const QPoint at = view->visualRect(view->model()->index(n - 1, PlaylistModel::TitleColumn)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    sound::PulseServer server_;
    QTemporaryDir dir_;
    QStringList songs_;
    QStringList messages_;
    std::unique_ptr<EngineProxy> engine_;
    std::unique_ptr<frmMain> window_;
    QObject receiver_;
    QStringList began_;
    qsizetype mark_ = 0;
    QString problem_;
    int changes_ = 0;
};

} // namespace longlisten
