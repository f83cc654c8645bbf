/*
 * Keeps the tag preference as a 0 or 1 in the registry store.
 */
#include "player/settings/PreferId3v2Setting.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

bool ReadPreferID3v2(const RegistryStore &store)
{
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, kPreferId3v2Value, QVariant(qint32(1)));
    // Just the number 0 turns it off; the text "0" fails the type test and reads as on.
    return value.typeId() != QMetaType::Int || value.toInt() != 0;
}

void WritePreferID3v2(const RegistryStore &store, bool on)
{
    WriteRegistryValue(store, kRegistryKeyPath, kPreferId3v2Value, QVariant(qint32(on ? 1 : 0)), REG_DWORD);
}
