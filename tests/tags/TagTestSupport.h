#pragma once
// Helpers shared by the tag tests: raw ID3v1 blocks built byte by byte (independently of the writer
// under test), file hashes, the independent reader in /usr/bin/python3 (mutagen), and a guard that
// makes file permissions count even for root.
#include "tests/support/Fixtures.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

#include <sys/fsuid.h>
#include <unistd.h>

namespace tagtest {

// One field: the text's bytes, then pad up to width.
inline QByteArray field(const QByteArray &text, int width, char pad)
{
    QByteArray f = text.left(width);
    f.append(QByteArray(width - f.size(), pad));
    return f;
}

// A 128-byte ID3v1 block as the layout gives it.
inline QByteArray id3v1(const QByteArray &title, const QByteArray &artist = {},
                        const QByteArray &album = {}, const QByteArray &year = {},
                        const QByteArray &comment = {}, unsigned char genre = 255, char pad = ' ',
                        const QByteArray &identifier = "TAG")
{
    QByteArray block = identifier;
    block += field(title, 30, pad);
    block += field(artist, 30, pad);
    block += field(album, 30, pad);
    block += field(year, 4, pad);
    block += field(comment, 30, pad);
    block += char(genre);
    return block;
}

inline QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Runs a Python snippet with the system interpreter (the one that has mutagen); args are sys.argv[1:].
inline bool python(const QString &script, const QStringList &args, QByteArray *output = nullptr)
{
    return fixtures::run(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + args, output);
}

// Runs a clean-up step when the scope ends, also when an assertion leaves the test early.
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> step) : m_step(std::move(step)) {}
    ~AtScopeEnd() { m_step(); }
    AtScopeEnd(const AtScopeEnd &) = delete;
    AtScopeEnd &operator=(const AtScopeEnd &) = delete;

private:
    std::function<void()> m_step;
};

// While alive, file access checks are made as an unprivileged user, so that mode bits stop root too
// (the file-system id drops the override capabilities; only this thread is affected). Not root: a
// no-op. works() tells whether permissions are now in force.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess()
    {
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            m_dropped = true;
        }
    }
    ~UnprivilegedFileAccess()
    {
        if (m_dropped)
            ::setfsuid(0);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess &) = delete;
    UnprivilegedFileAccess &operator=(const UnprivilegedFileAccess &) = delete;

    // True when a file of mode 000 can no longer be opened for reading.
    static bool works(const QString &lockedFile)
    {
        QFile probe(lockedFile);
        const bool opened = probe.open(QIODevice::ReadOnly);
        return !opened;
    }

private:
    bool m_dropped = false;
};

} // namespace tagtest
