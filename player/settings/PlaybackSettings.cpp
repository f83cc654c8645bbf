#include "player/settings/PlaybackSettings.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

bool ReadGapless(const RegistryStore &store)
{
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, kGaplessValue, QVariant(qint32(1)));
    return value.typeId() != QMetaType::Int || value.toInt() != 0;
}

void WriteGapless(const RegistryStore &store, bool on)
{
    WriteRegistryValue(store, kRegistryKeyPath, kGaplessValue, QVariant(qint32(on ? 1 : 0)), REG_DWORD);
}
