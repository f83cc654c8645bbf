#pragma once
// Helpers shared by the tag tests: a folder of short real MP3s, raw ID3v1 blocks built byte by byte
// (independently of the writer under test), file hashes, the independent readers (TagLib, and mutagen
// in /usr/bin/python3), and a guard that makes file permissions count even for root.
#include "tests/support/Fixtures.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <functional>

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

// A temporary folder for each test, and short real MP3s in it.
class TagFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // A short real MP3 followed by `tail` (the audio is made once per test program, copied per file).
    QString mp3(const QString &name, const QByteArray &tail = {})
    {
        static QByteArray audio;
        if (audio.isEmpty()) {
            QTemporaryDir tmp;
            const QString tone = tmp.filePath("tone.mp3");
            EXPECT_TRUE(fixtures::makeMp3(tone, 0.3));
            audio = fixtures::readAll(tone);
        }
        EXPECT_GT(audio.size(), 1000);
        const QString p = path(name);
        EXPECT_TRUE(fixtures::writeAll(p, audio + tail));
        return p;
    }

    // Lets other users into the folder, so that a permission test is about a file's own mode.
    bool openFolderToOthers() const
    {
        return QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadOther | QFile::ExeOther
                                                     | QFile::ReadGroup | QFile::ExeGroup);
    }

    QTemporaryDir dir;
};

// The ID3v1 fields as TagLib reads them; present is false when TagLib finds no ID3v1 tag.
struct TagLibView {
    bool present = false;
    QString title, artist, album, comment, genre;
    unsigned year = 0, track = 0;
};

inline TagLibView readWithTagLib(const QString &p)
{
    TagLibView v;
    TagLib::MPEG::File file(QFile::encodeName(p).constData(), false);
    TagLib::ID3v1::Tag *tag = file.isValid() ? file.ID3v1Tag(false) : nullptr;
    if (!tag)
        return v;
    v.present = true;
    v.title = QString::fromStdString(tag->title().to8Bit(true));
    v.artist = QString::fromStdString(tag->artist().to8Bit(true));
    v.album = QString::fromStdString(tag->album().to8Bit(true));
    // TagLib keeps the space padding of a full-width comment; the other fields it trims.
    v.comment = QString::fromStdString(tag->comment().stripWhiteSpace().to8Bit(true));
    v.genre = QString::fromStdString(tag->genre().to8Bit(true));
    v.year = tag->year();
    v.track = tag->track();
    return v;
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

} // namespace tagtest
