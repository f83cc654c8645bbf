/*
 * Keeps one on/off choice as a number in the registry store, with on as the read default.
 */
#include "player/settings/MoreFormatsSetting.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

bool ReadMoreFormats(const RegistryStore &store)
{
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, kMoreFormatsValue, QVariant(qint32(1)));
    // Text stored under this name reads as on, and so does 2 or -1.
    return value.typeId() != QMetaType::Int || value.toInt() != 0;
}

void WriteMoreFormats(const RegistryStore &store, bool on)
{
    WriteRegistryValue(store, kRegistryKeyPath, kMoreFormatsValue, QVariant(qint32(on ? 1 : 0)), REG_DWORD);
}
