// The player program: one main window on the GStreamer engine. A second start hands its command
// line to the running player and ends before any window, engine or display connection exists.
#include "player/common/FileSizeSignal.h"
#include "player/desktop/DesktopLaunch.h"
#include "player/playback/DeferredMediaEngine.h"
#include "player/playback/GstMediaEngine.h"
#include "player/shell/PlayerLook.h"
#include "player/shell/frmMain.h"
#include "player/shell/frmMainDesktop.h"
#include "QuenloAppId.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char **argv)
{
    common::IgnoreFileSizeSignal();
    desktop::DesktopLaunch launch(argc, argv);
    if (launch.finished())
        return launch.exitCode();

    // The toolkit sees only the program's name: every argument is a file of ours, even one that
    // looks like a toolkit option.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlo"));
    // The window belongs to the installed desktop entry (its icon, its name in the task bar).
    QApplication::setDesktopFileName(QStringLiteral(QUENLO_APP_ID));
    ApplyPlayerLook();

    // GStreamer starts beside the window, which is built, shown and painted meanwhile.
    DeferredMediaEngine engine([] { return std::make_unique<GstMediaEngine>(); });
    frmMain window(frmMainServices{engine});
    frmMainDesktop desktop(window, [&launch] { launch.Stop(); });
    launch.Serve(desktop);
    try {
        window.Form_Load();
    } catch (const std::exception &error) {
        // Without its install folder the player has nothing to run on.
        QMessageBox::critical(nullptr, QStringLiteral("Quenlo"), QString::fromUtf8(error.what()));
        return 1;
    }
    window.show();
    launch.Started();
    return QApplication::exec();
}
