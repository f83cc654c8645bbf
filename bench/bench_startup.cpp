// Start-up time of the player: from process start to the main window shown, with an empty playlist,
// the default skin and its settings, the slider library and the GStreamer engine, as a user's first
// window after launching it. Each iteration starts a fresh process (this program again, in its child
// role), which reports on its standard output once its window is on screen.
//
// Run by hand: bench_startup [--benchmark_...]. The goal is under 400 ms.
#include "player/playback/GstMediaEngine.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "player/shell/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kChildFlag = "--startup-child";

// The child: what main() does, on a prepared install folder and store, then it says "shown" as soon
// as the event loop has run once with the window visible.
int runChild(int argc, char **argv, const QString &storeFolder)
{
    QApplication app(argc, argv);
    GstMediaEngine engine;
    frmMain window(frmMainServices{engine, storeFolder});
    window.Form_Load();
    window.show();
    QTimer::singleShot(0, &app, [&] {
        std::printf("shown %d\n", window.isVisible() ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

struct Install
{
    QTemporaryDir dir;
    QString store;

    Install()
    {
        const QString app = dir.path() + QStringLiteral("/app");
        const QString images = app + QStringLiteral("/images/");
        QDir().mkpath(images);
        const QDir skin(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../skin/images"));
        for (const QString &name : skin.entryList(QDir::Files))
            QFile::copy(skin.filePath(name), images + name);
        store = dir.path() + QStringLiteral("/store");
        WriteRegistryValue(RegistryStore(store), kRegistryKeyPath, QStringLiteral("Path"), app, REG_SZ);
    }
};

void StartupToWindowShown(benchmark::State &state, const QString &self, const QString &store)
{
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(self, {QString::fromLatin1(kChildFlag), store});
        if (!child.waitForReadyRead(10000)) {
            state.SkipWithError("the player did not show its window");
            break;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const QByteArray line = child.readLine();
        child.waitForFinished(10000);
        if (!line.startsWith("shown 1")) {
            state.SkipWithError(("unexpected child output: " + line).constData());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const Install install;
    const QString self = QCoreApplication::applicationFilePath();
    benchmark::RegisterBenchmark("StartupToWindowShown", [&](benchmark::State &state) {
        StartupToWindowShown(state, self, install.store);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
