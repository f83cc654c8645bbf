/*
 * Converts QVariants to and from the typed bytes that the registry store holds. Reading and
 * writing each have two layers: ReadRegistryValue and WriteRegistryValue start from a key path,
 * while GetOpenKeyValue and SetOpenKeyValue handle one value of an opened key and report status
 * codes. Failed reads end in a default; writes drop store failures but let a failed number
 * conversion out as RegistryError.
 */
#include "player/settings/Registry.h"

#include <QtEndian>

#include <cmath>

namespace {

// A number as a 32-bit signed integer: whole numbers and numeric text, fractions rounded half to
// even; anything else is a type mismatch, anything out of range an overflow.
qint32 toLong(const QVariant &value)
{
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString
                              ? value.toString().trimmed().toDouble(&ok)
                              : value.toDouble(&ok);
    // The text "nan" parses successfully, and NaN would slip through both range comparisons below.
    if (!ok || std::isnan(number))
        throw RegistryError("Type mismatch");
    // 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range check, so 2147483647.4 still
    // fits.
    const double rounded = std::nearbyint(number); // the default rounding mode: halves to even
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        throw RegistryError("Overflow");
    return qint32(rounded);
}

} // namespace

QVariant ReadRegistryValue(const RegistryStore &root, const QString &keyPath, const QString &valueName,
                           const QVariant &defaultValue)
{
    const QVariant fallback = defaultValue.isValid() ? defaultValue : QVariant(QString());
    try {
        if (!root.keyExists(keyPath))
            return fallback;
        QVariant value;
        if (GetOpenKeyValue(OpenKey{root, keyPath}, valueName, value) == kRegNotFound)
            return fallback;
        // A missing value, another type or malformed data leaves `value` invalid, which selects
        // the fallback here.
        return value.isValid() ? value : fallback;
    } catch (const std::exception &) {
        return fallback;
    }
}

void WriteRegistryValue(const RegistryStore &root, const QString &keyPath, const QString &valueName,
                        const QVariant &value, quint32 valueType)
{
    if (!root.createKey(keyPath))
        return;
    // The status is dropped. If the conversion raises, the key has already been created.
    SetOpenKeyValue(OpenKey{root, keyPath}, valueName, valueType, value);
}

long SetOpenKeyValue(const OpenKey &key, const QString &valueName, quint32 valueType,
                     const QVariant &value)
{
    RegistryStore::Value stored{valueType, {}};
    if (valueType == REG_SZ) {
        stored.data = value.toString().toLocal8Bit();
        // Empty text is therefore stored as one zero byte, which keeps it readable:
        // GetOpenKeyValue rejects a string with no bytes.
        stored.data.append('\0');
    } else if (valueType == REG_DWORD) {
        stored.data.resize(4);
        // The byte order is fixed, so the stored bytes don't depend on the machine.
        qToLittleEndian<qint32>(toLong(value), stored.data.data());
    } else {
        return kRegSuccess;
    }
    return key.store.setValue(key.path, valueName, stored) ? kRegSuccess : kRegWriteFault;
}

long GetOpenKeyValue(const OpenKey &key, const QString &valueName, QVariant &value)
{
    const std::optional<RegistryStore::Value> stored = key.store.value(key.path, valueName);
    if (!stored)
        return kRegUnhandledType;
    if (stored->type == REG_SZ) {
        // A string without even its terminating zero can't be read.
        if (stored->data.isEmpty())
            return kRegInvalidData;
        // Drops the last byte, the terminator that SetOpenKeyValue appended.
        value = QString::fromLocal8Bit(stored->data.left(stored->data.size() - 1));
        return kRegSuccess;
    }
    if (stored->type == REG_DWORD) {
        if (stored->data.size() != 4)
            return kRegInvalidData;
        value = qFromLittleEndian<qint32>(stored->data.constData());
        return kRegSuccess;
    }
    return kRegUnhandledType;
}
