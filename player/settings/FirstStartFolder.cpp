/*
 * Gives the user a writable copy of the shared images folder and returns the data folder to use,
 * ending in a slash. SharedDataFolder and UserDataFolder build paths of the kind
 * PrepareFirstStartFolder takes. It copies only missing files, so it can be run again without
 * overwriting anything.
 */
#include "player/settings/FirstStartFolder.h"

#include "InstallDataDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString canonicalOrClean(const QString &folder)
{
    // canonicalFilePath is empty for a folder that does not exist yet, as the user's may not; the
    // cleaned absolute path then stands in.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

std::optional<QString> PrepareFirstStartFolder(const QString &dataFolder, const QString &userFolder)
{
    const QDir sharedImages(dataFolder + QStringLiteral("/images"));
    // With an empty dataFolder the path above would be "/images" at the root, so emptiness is
    // tested before the disk is asked.
    if (dataFolder.isEmpty() || userFolder.isEmpty() || !sharedImages.exists())
        return std::nullopt;
    const QStringList files = sharedImages.entryList(QDir::Files | QDir::Readable);
    if (files.isEmpty())
        return std::nullopt;

    // Resolved paths are compared so that a link or ".." cannot hide that both are one folder,
    // where there is nothing to copy.
    const QString shared = canonicalOrClean(dataFolder);
    if (shared == canonicalOrClean(userFolder))
        return withSlash(shared);

    const QString images = userFolder + QStringLiteral("/images/");
    if (!QDir().mkpath(images))
        return std::nullopt;
    for (const QString &name : files) {
        // exists() follows links and is false for a dangling one; the second test leaves such a
        // link alone too.
        const QString target = images + name;
        // Only what is missing: the user's skin.ini is their saved settings.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        // Files copied before a failure stay, and a later call skips them and goes on with the
        // rest.
        if (!QFile::copy(sharedImages.filePath(name), target))
            return std::nullopt;
        // Copies of files the package installed read-only must still be the user's to rewrite.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return withSlash(canonicalOrClean(userFolder));
}

QString SharedDataFolder(const QString &programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/") + QStringLiteral(QUENLO_DATA_RELDIR));
}

QString UserDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty base must stay empty, which PrepareFirstStartFolder refuses; otherwise the result
    // would be "/quenlo" at the root.
    return base.isEmpty() ? QString() : base + QStringLiteral("/quenlo");
}
