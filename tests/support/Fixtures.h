#pragma once
// Real audio files made by the tests themselves (sox, lame, a few bytes of MIDI), and small file
// helpers. Every maker returns false (and the test should fail) when its tool is missing or fails.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <csignal>
#include <vector>
#include <ostream>
#include <sys/fsuid.h>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

// GoogleTest shows a QString in a failure message as its text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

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

// A format-0 MIDI file holding one note (by default A4, note 69, on General MIDI's program 0, the
// piano) held for the given time at 120 bpm. A piano's note fades; program 73, the flute, holds its
// level (about -30 dB of full scale through the default soundfont, the piano's E5 starts near -40 dB).
bool makeMidi(const QString &path, double seconds = 1.0, int note = 69, int program = 0);

// A format-1 MIDI file written by csvmidi (a writer not ours): a tempo track at 80 bpm from the
// start (480 ticks a quarter) and a track of notes that ends at tick 2400, so it plays 3.75 s; with
// `change`, the tempo goes to 200 bpm at tick 960, so it plays 1.5 s + 0.9 s. (The notes track has
// an event a tick before the change, which keeps readers that put a whole delta time at the tempo
// of its end within a millisecond.)
bool makeTempoMidi(const QString &path, bool change);
inline constexpr double kTempoMidiSeconds = 3.75;
inline constexpr double kTempoChangeMidiSeconds = 2.4;

// Interleaved samples in [-1, 1] as a 16-bit PCM wave file.
bool writeWave(const QString &path, const std::vector<float> &interleaved, int sampleRate, int channels);

QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

// Makes the folder `images` and copies the source tree's default skin into it, as an install folder
// holds it: the number of files copied, or -1 when the folder or a copy cannot be made.
int copyDefaultSkin(const QString &images);

// While alive, this process may write files of at most `bytes` bytes (root is bound too), so a write
// fails part way as on a full disk. A write past the limit raises SIGXFSZ, which ends the process
// unless it ignores the signal as the player does (common::IgnoreFileSizeSignal): the guard leaves the
// signal alone so that the tests run with the player's own setting. ok() tells whether the limit is
// in force.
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
    bool saved_ = false;
    bool ok_ = false;
};

// A FIFO at `path` that hands `bytes` (less than a pipe's capacity) to the first reader that opens
// it. A loader that opens the FIFO as if it were a file then blocks only until the writer comes and
// reads the bytes (which the test can see) instead of hanging the test; a loader that refuses it reads
// nothing. The destructor releases a writer that no reader came for. ok() tells whether the FIFO
// was made.
class FeedingFifo
{
public:
    FeedingFifo(const QString &path, const QByteArray &bytes);
    ~FeedingFifo();
    FeedingFifo(const FeedingFifo &) = delete;
    FeedingFifo &operator=(const FeedingFifo &) = delete;

    bool ok() const { return ok_; }

private:
    QByteArray path_;
    std::thread writer_;
    bool ok_ = false;
};

// While alive, file access on this thread is checked as an unprivileged user and group (the
// file-system ids drop root's override of permissions), so a mode of 000 or 0444 stops root too.
// Not root: a no-op. works() tells whether permissions are now in force.
class UnprivilegedFiles
{
public:
    UnprivilegedFiles()
    {
        if (::geteuid() == 0) {
            // The group too: files owned by root's group would otherwise still be open to us.
            ::setfsgid(65534);
            ::setfsuid(65534);
            active_ = ::setfsuid(uid_t(-1)) == 65534;
        }
    }
    ~UnprivilegedFiles()
    {
        if (active_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    UnprivilegedFiles(const UnprivilegedFiles &) = delete;
    UnprivilegedFiles &operator=(const UnprivilegedFiles &) = delete;

    // True when a file of mode 000 can no longer be opened for reading.
    static bool works(const QString &lockedFile);

private:
    bool active_ = false;
};

} // namespace fixtures
