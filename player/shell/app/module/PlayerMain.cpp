// The player itself, as the module the quenlo program loads once it is to be the player: one main
// window on the GStreamer engine, reachable from the desktop.
#include "QuenloAppId.h"
#include "player/common/HeapGrowth.h"
#include "player/common/StandardError.h"
#include "player/desktop/DesktopService.h"
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/settings/FirstStartFolder.h"
#include "player/settings/widgets/RegistryPrompt.h"
#include "player/shell/app/DisplayLoss.h"
#include "player/shell/app/FirstPaint.h"
#include "player/shell/app/PlayerLook.h"
#include "player/shell/controller/PlayerDesktopHost.h"
#include "player/shell/window/frmMain.h"

#include <QApplication>
#include <QMessageBox>

extern "C" __attribute__((visibility("default"))) int QuenloPlayerMain(int argc, char **argv,
                                                                       const QuenloPlayerStart *start)
{
    (void)argc;
    common::BoundHeapGrowth();
    desktop::DesktopService service(*start);

    // The toolkit sees only the program's name: every argument is a file of ours, even one that
    // looks like a toolkit option.
    static int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlo"));
    // The window belongs to the installed desktop entry (its icon, its name in the task bar).
    QApplication::setDesktopFileName(QStringLiteral(QUENLO_APP_ID));
    ApplyPlayerLook();

    // GStreamer starts, and then works, on a thread of its own, once the window has painted (or
    // while start-up waits for the user): the window never waits for it, nor shares the processor
    // and the loader with it while it comes up.
    EngineProxy engine([] { return std::make_unique<GstMediaEngine>(); }, EngineProxy::Start::Later);
    // A user with nothing registered, on a player installed for every user, gets a folder of their
    // own made from the shared skin instead of a question; without a shared skin the box asks.
    const auto firstStartFolder = [&engine](const QString &question, const QString &title) -> common::Outcome<QString> {
        if (const auto folder = PrepareFirstStartFolder(SharedDataFolder(QCoreApplication::applicationDirPath()),
                                                        UserDataFolder()))
            return *folder;
        engine.start();
        return ShowRegistryPrompt(question, title);
    };
    frmMain window(PlayerServices{engine, {}, {}, firstStartFolder});
    PlayerController &player = window.controller();
    PlayerDesktopHost desktop(player, [&service] { service.Stop(); });
    service.Serve(desktop, player.door());
    const common::Outcome<> started = player.Form_Load();
    if (player.endSignalled()) {
        // An end signal during start-up: what waited was closed as Cancel would close it, and
        // nothing is saved, for nothing was loaded to be saved.
        if (!started)
            common::ReportLine(QStringLiteral("quenlo: %1").arg(started.message()));
        common::ReportLine(QStringLiteral("quenlo: ended by a signal during start-up"));
        return started ? 0 : 1;
    }
    if (!started) {
        // Without its install folder the player has nothing to run on.
        QMessageBox::critical(nullptr, QStringLiteral("Quenlo"), started.message());
        return 1;
    }
    // Should the display go, what the user had is kept before the toolkit ends the program.
    displayloss::Install([&player] { player.DisplayLost(); });
    // What can wait for the window: GStreamer's start, and the tags of a long saved list's rows.
    AfterFirstPaint(window, [&engine, &player] {
        engine.start();
        player.playlist().ReadRestoredRows();
    });
    window.show();
    service.Started();
    const int code = QApplication::exec();
    displayloss::Uninstall();
    // What the user had and could not be kept (told already) ends the program with a failure.
    return code == 0 && player.lostOnShutDown() ? 1 : code;
}
