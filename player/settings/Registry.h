#pragma once
// The four small procedures that read and write one value each in the registry store. The store
// object plays the part of the root key; an OpenKey is a key path opened in it.
#include "player/settings/RegistryStore.h"

#include <QString>
#include <QVariant>

#include <stdexcept>

// The two value types the procedures convert; any other type is stored or read as nothing.
constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_DWORD = 4;

// Status codes, as the registry reports them.
constexpr long kRegSuccess = 0;
constexpr long kRegNotFound = 2;
constexpr long kRegInvalidData = 13;
constexpr long kRegWriteFault = 29;
constexpr long kRegUnhandledType = -1;

// An error the registry procedures raise to their callers (conversions, not store failures).
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct OpenKey
{
    RegistryStore store;
    QString path;
};

// The value (text for a string, qint32 for a number) or defaultValue when the key or the value is
// missing, of another type or unreadable. Never raises. An invalid defaultValue means empty text.
QVariant ReadRegistryValue(const RegistryStore &root, const QString &keyPath, const QString &valueName,
                           const QVariant &defaultValue = QString());

// Creates or opens the key and writes the value with SetOpenKeyValue. A store that can't be written
// makes this do nothing, silently (the next lookup then finds the value still missing).
void WriteRegistryValue(const RegistryStore &root, const QString &keyPath, const QString &valueName,
                        const QVariant &value, quint32 valueType);

// Writes one REG_SZ (text plus a terminating zero, 8-bit) or REG_DWORD (4 bytes) value; any other
// type stores nothing and gives kRegSuccess. Returns the status code. Raises RegistryError only when
// the value can't be converted to a 32-bit number for REG_DWORD.
long SetOpenKeyValue(const OpenKey &key, const QString &valueName, quint32 valueType,
                     const QVariant &value);

// Reads one REG_SZ or REG_DWORD value into `value`; delivers nothing (leaves it untouched) when the
// value is missing, unreadable or of another type. Returns the status code: kRegSuccess, a read
// failure, or kRegUnhandledType for another type or no value at all.
long GetOpenKeyValue(const OpenKey &key, const QString &valueName, QVariant &value);
