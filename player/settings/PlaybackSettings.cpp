/*
 * Keeps two playback choices as numbers in the registry store, and brings whatever is read to a
 * legal value.
 */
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

int ReadReplayGain(const RegistryStore &store)
{
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, kReplayGainValue, QVariant(qint32(0)));
    // Stored text comes back as a string, for which toInt() would turn "2" into mode 2; the type
    // test makes it 0.
    const int mode = value.typeId() == QMetaType::Int ? value.toInt() : 0;
    return mode == 1 || mode == 2 ? mode : 0;
}

void WriteReplayGain(const RegistryStore &store, int mode)
{
    // An unknown mode is stored as off: 3 becomes 0, while 2 stays 2.
    WriteRegistryValue(store, kRegistryKeyPath, kReplayGainValue, QVariant(qint32(mode == 1 || mode == 2 ? mode : 0)),
                       REG_DWORD);
}
