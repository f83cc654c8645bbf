// Start-up and shut-down order without a window: a recording set of steps, the scripted engine and
// real files in a temporary install folder.
#include "tests/support/FakeMediaEngine.h"
#include "player/shell/controller/Guarded.h"
#include "player/shell/controller/Lifecycle.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class RecordingSteps : public LifecycleSteps
{
public:
    explicit RecordingSteps(FakeMediaEngine &engine) : engine_(engine) {}

    common::Outcome<QString> RegistryQuery(const QString &valueName, const QString &prompt) override
    {
        log << QStringLiteral("RegistryQuery %1").arg(valueName);
        askedPrompt = prompt;
        // What the engine had been told by the time the folder is looked up.
        engineCallsBeforeLookup = engine_.calls();
        // Comes after the log line and the engine snapshot, so a failed lookup still leaves its
        // one entry in the log.
        if (registryFails)
            return common::Failure{QStringLiteral("RegistryQuery broken store")};
        return folder;
    }
    common::Outcome<> LoadINIFile() override { return step(QStringLiteral("LoadINIFile")); }
    common::Outcome<> LoadImages() override { return step(QStringLiteral("LoadImages")); }
    common::Outcome<> SetPictures() override { return step(QStringLiteral("SetPictures")); }
    common::Outcome<> LoadPlaylist(const QString &path) override
    {
        log << QStringLiteral("LoadPlaylist %1").arg(path);
        if (playlistFails)
            return common::Failure{QStringLiteral("playlist.mpl is unreadable")};
        return common::Done;
    }
    common::Outcome<> SavePlaylist(const QString &path) override
    {
        log << QStringLiteral("SavePlaylist %1").arg(path);
        if (playlistFails)
            return common::Failure{QStringLiteral("playlist.mpl is read-only")};
        return common::Done;
    }
    common::Outcome<> SaveINIFile() override { return step(QStringLiteral("SaveINIFile")); }
    void showMessage(const QString &text) override { log << QStringLiteral("message %1").arg(text); }

    // Answer to the lookup, given without a trailing slash; empty stands for a cancelled prompt.
    QString folder;
    bool registryFails = false;
    // Covers both LoadPlaylist and SavePlaylist, each with its own message.
    bool playlistFails = false;
    // Entries must equal the name passed to step() exactly, for example "LoadImages".
    QStringList failingSteps; // of the settings and the skin
    QStringList log;
    QString askedPrompt;
    QStringList engineCallsBeforeLookup;

private:
    // Logs the step; a failing one says why, with its name, as the real steps do.
    common::Outcome<> step(const QString &name)
    {
        // Logged before the failure check, so a failing step appears in the log ahead of the
        // message about it.
        log << name;
        if (failingSteps.contains(name))
            return common::Failure{QStringLiteral("Broken in ") + name};
        return common::Done;
    }

    // Not owned; the engine must outlive this object.
    FakeMediaEngine &engine_;
};

class Lifecycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops here if the temporary folder could not be made, since every path below is built
        // from it.
        ASSERT_TRUE(dir.isValid());
        app = dir.path() + QStringLiteral("/app/");
        ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("images")));
        // Has no trailing slash while app has one, so the tests comparing sAppPath with app show
        // that startup adds it.
        steps.folder = dir.path() + QStringLiteral("/app");
    }
    // ASSERT_TRUE in a helper returns only from the helper: a failed write marks the test as
    // failed, but the test body runs on.
    void touch(const QString &path) { ASSERT_TRUE(fixtures::writeAll(path, "x\r\n")); }

    QTemporaryDir dir;
    QString app;
    FakeMediaEngine engine;
    // Declared after engine because it keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    RecordingSteps steps{engine};
    PlayerState state;
};

TEST_F(Lifecycle, StartupRunsEngineThenLookupThenSettingsThenSkinThenPlaylist)
{
    touch(app + QStringLiteral("playlist.mpl"));
    // This value and the 12 below differ from what is expected afterwards, so the checks prove
    // that startup wrote them.
    state.bStoppedByUser = false;
    state.PlaylistFontColor = 12;
    ASSERT_TRUE(lifecycle::startup(engine, state, steps));

    // The snapshot is taken inside RegistryQuery, so this shows the volume call came before the
    // lookup and was the only one by then.
    EXPECT_EQ(steps.engineCallsBeforeLookup, QStringList{QStringLiteral("MediaVolume 0")});
    EXPECT_EQ(steps.askedPrompt, QStringLiteral("Enter the FULL path where Quenlo is installed"));
    const QStringList expected{QStringLiteral("RegistryQuery Path"), QStringLiteral("LoadINIFile"),
                               QStringLiteral("LoadImages"), QStringLiteral("SetPictures"),
                               QStringLiteral("LoadPlaylist ") + app + QStringLiteral("playlist.mpl")};
    EXPECT_EQ(steps.log, expected);
    EXPECT_EQ(state.sAppPath, app);
    EXPECT_EQ(state.sImagePath, app + QStringLiteral("images/"));
    EXPECT_TRUE(state.bStoppedByUser);
    EXPECT_EQ(state.PlaylistFontColor, -1);
    EXPECT_EQ(state.OtherFontColor, -1);
}

TEST_F(Lifecycle, NoStartupPlaylistMeansNoLoadAndNoMessage)
{
    ASSERT_TRUE(lifecycle::startup(engine, state, steps));
    // Four entries: the lookup, LoadINIFile, LoadImages and SetPictures.
    EXPECT_EQ(steps.log.size(), 4);
    EXPECT_FALSE(steps.log.join(QLatin1Char('|')).contains(QStringLiteral("LoadPlaylist")));
}

TEST_F(Lifecycle, UnreadablePlaylistIsToldAndStartupStillCompletes)
{
    touch(app + QStringLiteral("playlist.mpl"));
    steps.playlistFails = true;
    // Starts as a failure so that, if startup throws and the assignment never happens, the next
    // check fails too.
    common::Outcome<> started = common::Failure{QStringLiteral("not run")};
    EXPECT_NO_THROW(started = lifecycle::startup(engine, state, steps));
    EXPECT_TRUE(started) << started.message().toStdString();
    EXPECT_EQ(steps.log.last(), QStringLiteral("message playlist.mpl is unreadable"));
}

// Each failure is told as soon as its step returns, before the next step runs, and start-up goes on.
TEST_F(Lifecycle, SettingsAndSkinFailuresAreToldInTurnAndStartupGoesOn)
{
    touch(app + QStringLiteral("playlist.mpl"));
    steps.failingSteps = QStringList{QStringLiteral("LoadINIFile"), QStringLiteral("LoadImages"),
                                     QStringLiteral("SetPictures")};
    const common::Outcome<> started = lifecycle::startup(engine, state, steps);
    EXPECT_TRUE(started) << started.message().toStdString();
    const QStringList expected{QStringLiteral("RegistryQuery Path"),
                               QStringLiteral("LoadINIFile"),
                               QStringLiteral("message Broken in LoadINIFile"),
                               QStringLiteral("LoadImages"),
                               QStringLiteral("message Broken in LoadImages"),
                               QStringLiteral("SetPictures"),
                               QStringLiteral("message Broken in SetPictures"),
                               QStringLiteral("LoadPlaylist ") + app + QStringLiteral("playlist.mpl")};
    EXPECT_EQ(steps.log, expected);
}

TEST_F(Lifecycle, LookupFailureStopsStartup)
{
    steps.registryFails = true;
    const common::Outcome<> started = lifecycle::startup(engine, state, steps);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.message(), QStringLiteral("RegistryQuery broken store"));
    EXPECT_EQ(steps.log, QStringList{QStringLiteral("RegistryQuery Path")});
    // A failed lookup must leave the path unset, not half built.
    EXPECT_TRUE(state.sAppPath.isEmpty());
}

TEST_F(Lifecycle, CancelledPromptMeansTheRootFolder)
{
    // SetUp filled this in; an empty answer plus the added slash gives "/", and from that
    // "/images/".
    steps.folder.clear();
    ASSERT_TRUE(lifecycle::startup(engine, state, steps));
    EXPECT_EQ(state.sAppPath, QStringLiteral("/"));
    EXPECT_EQ(state.sImagePath, QStringLiteral("/images/"));
}

struct ShutdownCase
{
    bool savePlaylist;
    bool saveSettings;
    bool filesExist;
    // Log entries joined with "|", with the temporary folder written as "<app>/" because its real
    // path differs on each run.
    const char *expectedLog;
    bool playlistRemains;
    bool settingsRemain;
};

// Inherits the fixture, so SetUp gives each row of the table a fresh folder.
class Shutdown : public Lifecycle, public ::testing::WithParamInterface<ShutdownCase>
{
};

TEST_P(Shutdown, WritesOrDeletesEachFileByItsOption)
{
    const ShutdownCase c = GetParam();
    // Startup is not run here, so the paths it would set are filled in by hand, trailing slashes
    // included.
    state.sAppPath = app;
    state.sImagePath = app + QStringLiteral("images/");
    const QString playlist = app + QStringLiteral("playlist.mpl");
    const QString settings = app + QStringLiteral("images/skin.ini");
    if (c.filesExist) {
        touch(playlist);
        touch(settings);
    }
    state.options.savePlaylist = c.savePlaylist;
    state.options.saveSettings = c.saveSettings;
    EXPECT_TRUE(lifecycle::shutdown(state, steps));
    EXPECT_EQ(steps.log.join(QLatin1Char('|')).replace(app, QStringLiteral("<app>/")),
              QString::fromLatin1(c.expectedLog));
    // The recorded saves write nothing, so a file that remains is the one touched above, and one
    // that is gone was deleted by shutdown itself.
    EXPECT_EQ(QFileInfo::exists(playlist), c.playlistRemains);
    EXPECT_EQ(QFileInfo::exists(settings), c.settingsRemain);
}

// The second row has both options off and no files: deleting what is not there must give neither a
// message nor a failure. In the fourth, only the playlist is saved, so playlist.mpl stays and
// skin.ini goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shutdown,
    ::testing::Values(
        ShutdownCase{false, false, true, "", false, false},
        ShutdownCase{false, false, false, "", false, false},
        ShutdownCase{true, true, true, "SavePlaylist <app>/playlist.mpl|SaveINIFile", true, true},
        ShutdownCase{true, false, true, "SavePlaylist <app>/playlist.mpl", true, false},
        ShutdownCase{false, true, true, "SaveINIFile", false, true}));

TEST_F(Lifecycle, ShutdownGoesOnPastAFailedSaveAndAFailedDelete)
{
    state.sAppPath = app;
    state.sImagePath = app + QStringLiteral("images/");
    // A folder where the settings file should be cannot be deleted as a file.
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("images/skin.ini/keep")));
    state.options.savePlaylist = true;
    steps.playlistFails = true;
    EXPECT_FALSE(lifecycle::shutdown(state, steps));
    // An ASSERT, because the lines below index entries 1 and 2; entry 0 is the SavePlaylist call.
    ASSERT_EQ(steps.log.size(), 3) << steps.log.join('|').toStdString();
    EXPECT_EQ(steps.log[1], QStringLiteral("message playlist.mpl is read-only"));
    // Only the start is compared, which leaves the rest of the message free to vary.
    EXPECT_TRUE(steps.log[2].startsWith(QStringLiteral("message Could not delete ") + app +
                                        QStringLiteral("images/skin.ini")));
}

TEST_F(Lifecycle, AFailedSettingsSaveIsToldAndShutdownGoesOn)
{
    state.sAppPath = app;
    state.sImagePath = app + QStringLiteral("images/");
    state.options.saveSettings = true;
    steps.failingSteps = QStringList{QStringLiteral("SaveINIFile")};
    EXPECT_FALSE(lifecycle::shutdown(state, steps));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(steps.log, (QStringList{QStringLiteral("SaveINIFile"), QStringLiteral("message Broken in SaveINIFile")}));
}

TEST(Guarded, ReportsTheDescriptionAndSwallowsEverything)
{
    QStringList told;
    const auto report = [&](const QString &t) { told << t; };
    runGuarded([] { throw std::runtime_error("Disk full in SavePlaylist"); }, report);
    // An int carries no description, so the fixed text is reported instead.
    runGuarded([] { throw 42; }, report);
    // Nothing is thrown and nothing reported, which is why three calls leave two entries.
    runGuarded([] {}, report);
    EXPECT_EQ(told, (QStringList{QStringLiteral("Disk full in SavePlaylist"),
                                 QStringLiteral("An unexpected error occurred")}));
    // Here the reporter throws as well, and that exception must not escape either.
    EXPECT_NO_THROW(runGuarded([] { throw std::runtime_error("x"); },
                               [](const QString &) { throw std::runtime_error("box failed"); }));
}

} // namespace
