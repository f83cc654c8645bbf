// A real second process for the store's tests.
//   store_client write <folder> <prefix> <count>: sets the string values <prefix>0 ... <prefix><count-1>
//     under "SoftWare\Quenlo", one store write each; prints how many writes failed.
//   store_client read <folder> <count>: reads "Path" that many times; prints how many reads found it
//     missing.
//   store_client hold <lock file>: takes that lock, prints "held" and waits to be killed.
#include "player/common/FileLock.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() == 5 && args[1] == QLatin1String("write")) {
        const RegistryStore store(args[2]);
        const int count = args[4].toInt();
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            const QString name = args[3] + QString::number(i);
            RegistryStore::Value value{REG_SZ, name.toUtf8()};
            value.data.append('\0');
            if (!store.setValue(kRegistryKeyPath, name, value))
                ++failed;
        }
        out << failed << "\n";
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("read")) {
        const RegistryStore store(args[2]);
        const int count = args[3].toInt();
        int missing = 0;
        for (int i = 0; i < count; ++i)
            if (!store.value(kRegistryKeyPath, QStringLiteral("Path")))
                ++missing;
        out << missing << "\n";
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("hold")) {
        common::FileLock lock(args[2]);
        const auto taken = lock.tryLock();
        if (!taken || *taken != common::FileLock::Taken::Held)
            return 1;
        out << "held" << Qt::endl;
        for (;;)
            ::pause();
    }
    QTextStream(stderr) << "usage: store_client write <folder> <prefix> <count> | read <folder> <count> | hold <lock file>\n";
    return 2;
}
