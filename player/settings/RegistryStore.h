#pragma once
// The per-user store that stands in for the system registry: keys named by path (for example
// "SoftWare\Quenlo"), each holding named values with a type and raw data, kept in one small file.
// Like the registry, key paths and value names compare without regard to letter case.
//
// The store is a handle: it keeps only its folder and writes the file on every call, so no file stays
// open. A read looks at the file's identity first and parses it again only when it was replaced or
// changed since the last read (of any handle in the process), so a value written by another
// process (the install-time tool) is seen at once and start-up's many reads open the file once.
// A file that can't be read or parsed reads as "no keys, no values" and never raises.
#include <QByteArray>
#include <QString>

#include <optional>

class RegistryStore
{
public:
    struct Value
    {
        quint32 type = 0; // 1 string, 4 number; other types are kept as they are
        QByteArray data;  // the stored bytes, exactly (a string's terminating zero included)
    };

    // folder: where the store's file lives. Tests pass a temporary folder.
    explicit RegistryStore(QString folder = defaultFolder());

    // The user's configuration folder followed by "/Quenlo".
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    QString filePath() const;

    bool keyExists(const QString &keyPath) const;
    // The value, or nothing when the key, the value or a readable store is missing.
    std::optional<Value> value(const QString &keyPath, const QString &valueName) const;

    // Both write the whole store atomically, readable by its owner only (0600), and return false when
    // it can't be written (the old file is then left as it was). A key or value already there as
    // given is not written again. Writers in other processes take turns on a lock beside the file.
    bool createKey(const QString &keyPath) const;
    bool setValue(const QString &keyPath, const QString &valueName, const Value &value) const;

private:
    QString m_folder;
};
