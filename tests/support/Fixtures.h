#pragma once
// Real audio files made by the tests themselves (sox, lame, a few bytes of MIDI), and small file
// helpers. Every maker returns false (and the test should fail) when its tool is missing or fails.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

namespace fixtures {

// Runs a program and waits for it; true when it exits with status 0.
bool run(const QString &program, const QStringList &args, QByteArray *output = nullptr);

// A sine tone as a 16-bit PCM wave file.
bool makeToneWav(const QString &path, double seconds, double frequencyHz = 440.0,
                 int sampleRate = 44100, int channels = 2);

// A sine tone encoded by lame. Extra lame arguments choose CBR/VBR, "-t" drops the Xing/Info frame,
// "--id3v1-only"/"--tt" add tags, and so on. Without extra arguments: CBR 128 kbit/s, no tag.
bool makeMp3(const QString &path, double seconds, double frequencyHz = 440.0,
             const QStringList &lameArgs = {});

// A format-0 MIDI file holding one piano note (middle A) held for the given time at 120 bpm.
bool makeMidi(const QString &path, double seconds = 1.0);

QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

// While alive, this process may write files of at most `bytes` bytes (root is bound too), so a write
// fails part way as on a full disk; the signal that limit raises is ignored meanwhile. ok() tells
// whether the limit is in force.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool ok() const { return ok_; }

private:
    rlimit old_{};
    struct sigaction oldAction_{};
    bool saved_ = false;
    bool ok_ = false;
};

} // namespace fixtures
