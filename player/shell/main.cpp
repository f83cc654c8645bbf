// The player program: one main window on the GStreamer engine. It reads no command line.
#include "player/common/FileSizeSignal.h"
#include "player/playback/DeferredMediaEngine.h"
#include "player/playback/GstMediaEngine.h"
#include "player/shell/PlayerLook.h"
#include "player/shell/frmMain.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char **argv)
{
    common::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlo"));
    QApplication::setDesktopFileName(QStringLiteral("quenlo"));
    ApplyPlayerLook();

    // GStreamer starts beside the window, which is built, shown and painted meanwhile.
    DeferredMediaEngine engine([] { return std::make_unique<GstMediaEngine>(); });
    frmMain window(frmMainServices{engine});
    try {
        window.Form_Load();
    } catch (const std::exception &error) {
        // Without its install folder the player has nothing to run on.
        QMessageBox::critical(nullptr, QStringLiteral("Quenlo"), QString::fromUtf8(error.what()));
        return 1;
    }
    window.show();
    return QApplication::exec();
}
