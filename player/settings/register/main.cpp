// quenlo-register <install folder>: records the install folder as the value "Path" of the per-user
// store, as an installer would, so the first start after installing asks nothing. Run by
// `cmake --install`; exits non-zero when the store can't be written.
#include "player/common/StandardError.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).isEmpty()) {
        common::ReportLine(QStringLiteral("usage: quenlo-register <install folder>"));
        return 2;
    }
    // The folder itself, absolute and without a final separator: the player adds that on start-up.
    const QString folder = QDir::cleanPath(QFileInfo(args.at(1)).absoluteFilePath());

    const RegistryStore store;
    RegistryStore::Value value{REG_SZ, folder.toLocal8Bit()};
    value.data.append('\0');
    if (!store.setValue(kRegistryKeyPath, QStringLiteral("Path"), value)) {
        common::ReportLine(QStringLiteral("quenlo-register: can't write ") + QDir::toNativeSeparators(store.filePath()));
        return 1;
    }
    QTextStream(stdout) << "Registered " << folder << " in " << store.filePath() << "\n";
    return 0;
}
