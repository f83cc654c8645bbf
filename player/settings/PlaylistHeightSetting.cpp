/*
 * Keeps the panel height in the registry store; the range is checked on reading, not on writing.
 */
#include "player/settings/PlaylistHeightSetting.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

int ReadPlaylistHeight(const RegistryStore &store, int layoutHeight, int largest)
{
    // The invalid default comes back as empty text, so a missing value fails the type test below.
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, kPlaylistHeightValue, QVariant());
    if (value.typeId() != QMetaType::Int)
        return layoutHeight;
    const int twips = value.toInt();
    // A height out of range is not clamped: with limits 3000 and 9000, 9500 gives 3000.
    return twips >= layoutHeight && twips <= largest ? twips : layoutHeight;
}

void WritePlaylistHeight(const RegistryStore &store, int twips)
{
    WriteRegistryValue(store, kRegistryKeyPath, kPlaylistHeightValue, QVariant(qint32(twips)), REG_DWORD);
}
