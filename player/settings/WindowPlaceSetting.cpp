/*
 * Keeps the window's width and its corner as separate numbers in the user's store; reads and
 * writes go through one pair of helpers, and a reader falls back when a number is missing or
 * unusable.
 */
#include "player/settings/WindowPlaceSetting.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

namespace {

std::optional<int> readNumber(const RegistryStore &store, const QString &name)
{
    const QVariant value = ReadRegistryValue(store, kRegistryKeyPath, name, QVariant());
    // Only a value that comes back as an Int counts; a text that toInt could convert is refused as
    // well.
    if (value.typeId() != QMetaType::Int)
        return std::nullopt;
    return value.toInt();
}

void writeNumber(const RegistryStore &store, const QString &name, int number)
{
    WriteRegistryValue(store, kRegistryKeyPath, name, QVariant(qint32(number)), REG_DWORD);
}

} // namespace

int ReadWindowWidth(const RegistryStore &store, int layoutWidth, int largest)
{
    const std::optional<int> twips = readNumber(store, kWindowWidthValue);
    // Both ends are included: with layoutWidth 6000 and largest 9000, a stored 9000 is used, while
    // 5999 or 9001 gives 6000.
    return twips && *twips >= layoutWidth && *twips <= largest ? *twips : layoutWidth;
}

void WriteWindowWidth(const RegistryStore &store, int twips)
{
    writeNumber(store, kWindowWidthValue, twips);
}

std::optional<QPoint> ReadWindowPlace(const RegistryStore &store)
{
    const std::optional<int> left = readNumber(store, kWindowLeftValue);
    const std::optional<int> top = readNumber(store, kWindowTopValue);
    if (!left || !top)
        return std::nullopt;
    return QPoint(*left, *top);
}

void WriteWindowPlace(const RegistryStore &store, QPoint topLeft)
{
    writeNumber(store, kWindowLeftValue, topLeft.x());
    writeNumber(store, kWindowTopValue, topLeft.y());
}
