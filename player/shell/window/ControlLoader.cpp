#include "ControlLoader.h"
#include "InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#ifndef QUENLO_PLUGIN_RELDIR
#error "QUENLO_PLUGIN_RELDIR must name the plugin folder relative to the executable's folder"
#endif

namespace {

// The controls a host can create, and the library file that provides each.
struct Registration
{
    const char *progId;
    const char *fileName;
};
constexpr Registration Registrations[] = {
    {KelSlider_iid, "libkelslider.so"},
};

} // namespace

QStringList ControlFolders()
{
    const QString here = QCoreApplication::applicationDirPath();
    return {here, QDir::cleanPath(here + QStringLiteral("/" QUENLO_PLUGIN_RELDIR))};
}

common::Outcome<KelSlider *> CreateControl(const QString &progId, QWidget *parent)
{
    return CreateControl(progId, parent, ControlFolders());
}

common::Outcome<KelSlider *> CreateControl(const QString &progId, QWidget *parent, const QStringList &folders)
{
    const Registration *registration = nullptr;
    for (const Registration &r : Registrations) {
        // Identifiers are matched without regard to case, as component registries do.
        if (progId.compare(QLatin1String(r.progId), Qt::CaseInsensitive) == 0)
            registration = &r;
    }
    if (!registration)
        return common::Failure{QStringLiteral("No control is registered under the identifier \"%1\"").arg(progId)};

    const QString fileName = QString::fromLatin1(registration->fileName);
    QString path;
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return common::Failure{
            QStringLiteral("The control library %1 for \"%2\" was not found in %3")
                .arg(fileName, progId,
                     folders.isEmpty() ? QStringLiteral("any folder") : folders.join(QStringLiteral(", ")))};

    // The library stays loaded for the rest of the run: the controls' code lives in it.
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root)
        return common::Failure{QStringLiteral("The control library %1 for \"%2\" could not be loaded: %3")
                                   .arg(path, progId, loader.errorString())};
    auto *factory = qobject_cast<KelSliderFactory *>(root);
    if (!factory)
        return common::Failure{
            QStringLiteral("The library %1 does not provide the control \"%2\"").arg(path, progId)};
    // What the library's code throws as it makes the control stays on this side of the boundary.
    try {
        return factory->create(parent);
    } catch (const std::exception &error) {
        return common::Failure{QString::fromUtf8(error.what())};
    }
}
