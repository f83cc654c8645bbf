/*
 * Keeps the set of shown columns as a bit mask in one registry number.
 */
#include "player/settings/PlaylistColumnsSetting.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

int ReadPlaylistColumns(const RegistryStore &store, int known)
{
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, kPlaylistColumnsValue, QVariant(qint32(0)));
    // With known = 3, a stored 7 reads as 3 and a stored 4 as 0.
    return value.typeId() == QMetaType::Int ? value.toInt() & known : 0;
}

void WritePlaylistColumns(const RegistryStore &store, int shown)
{
    WriteRegistryValue(store, kRegistryKeyPath, kPlaylistColumnsValue, QVariant(qint32(shown)), REG_DWORD);
}
