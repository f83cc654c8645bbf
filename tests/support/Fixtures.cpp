/*
 * Makes the tests' audio files and sets up awkward file conditions. The makers either call an
 * external tool through run() or build the bytes in memory and hand them to writeAll(); makeMp3
 * and makeTempoMidi keep their intermediate file in a temporary folder that goes when they return.
 * FileSizeLimit and FeedingFifo set their condition up in the constructor and undo it in the
 * destructor, each remembering whether there is anything to undo.
 */
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

namespace fixtures {

bool run(const QString &program, const QStringList &args, QByteArray *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    // A program that reads its standard input gets end of file here instead of waiting for the
    // whole time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return false;
    // Filled for a failing exit status too, so the caller can show what the tool said.
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool makeToneWav(const QString &path, double seconds, double frequencyHz, int sampleRate, int channels)
{
    return run("sox", {"-n", "-r", QString::number(sampleRate), "-c", QString::number(channels),
                       "-b", "16", path, "synth", QString::number(seconds), "sine",
                       QString::number(frequencyHz), "vol", "0.5"});
}

bool makeMp3(const QString &path, double seconds, double frequencyHz, const QStringList &lameArgs)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString wav = dir.filePath("tone.wav");
    if (!makeToneWav(wav, seconds, frequencyHz))
        return false;
    QStringList args{"--quiet"};
    // Arguments from the caller replace the default bit rate rather than add to it.
    args += lameArgs.isEmpty() ? QStringList{"-b", "128"} : lameArgs;
    args << wav << path;
    return run("lame", args);
}

bool writeWave(const QString &path, const std::vector<float> &interleaved, int sampleRate, int channels)
{
    const auto le = [](QByteArray &b, quint32 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            b.append(char((v >> (8 * k)) & 0xFF));
    };
    QByteArray data;
    // Clamping comes before the scaling so that no sample wraps round in 16 bits: 1.0 gives 32767,
    // 2.0 gives the same, and 0.5 gives 16383.5, rounded to 16384 and stored as 00 40.
    for (const float sample : interleaved)
        le(data, quint32(quint16(qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)))), 2);
    QByteArray file("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make the 36.
    le(file, quint32(36 + data.size()), 4);
    file += "WAVEfmt ";
    le(file, 16, 4);
    le(file, 1, 2);
    le(file, quint32(channels), 2);
    le(file, quint32(sampleRate), 4);
    le(file, quint32(sampleRate * channels * 2), 4);
    le(file, quint32(channels * 2), 2);
    le(file, 16, 2);
    file += "data";
    le(file, quint32(data.size()), 4);
    return writeAll(path, file + data);
}

static void put32(QByteArray &b, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
}

// MIDI's variable-length number: seven bits a byte, highest first, with the top bit set on all but
// the last. 480 becomes 83 60, and 0 still gives one byte because the lowest seven bits are stored
// before the loop.
static void putVarLen(QByteArray &b, quint32 v)
{
    QByteArray bytes;
    bytes.prepend(char(v & 0x7F));
    while (v >>= 7)
        bytes.prepend(char((v & 0x7F) | 0x80));
    b.append(bytes);
}

bool makeMidi(const QString &path, double seconds, int note, int program)
{
    const quint32 ticksPerBeat = 480;               // 120 bpm: 960 ticks a second
    // The track sets no tempo, so the standard's default of 120 bpm holds: two beats of 480 ticks
    // a second. 1.5 s is 1440 ticks.
    const quint32 length = quint32(seconds * 960.0);
    QByteArray track;
    putVarLen(track, 0);
    track.append('\xC0').append(char(program & 0x7F)); // General MIDI's program (0: acoustic grand piano)
    putVarLen(track, 0);
    track.append('\x90').append(char(note & 0x7F)).append('\x64'); // note on, velocity 100
    putVarLen(track, length);
    track.append('\x80').append(char(note & 0x7F)).append('\x40'); // note off
    putVarLen(track, 0);
    // The length is passed because the literal holds a zero byte, at which a plain C string would
    // end.
    track.append("\xFF\x2F\x00", 3);                // end of track

    QByteArray file("MThd", 4);
    put32(file, 6);
    file.append("\x00\x00\x00\x01", 4);             // format 0, one track
    file.append(char(ticksPerBeat >> 8)).append(char(ticksPerBeat & 0xFF));
    file.append("MTrk", 4);
    put32(file, quint32(track.size()));
    file.append(track);
    return writeAll(path, file);
}

bool makeTempoMidi(const QString &path, bool change)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("song.csv"));
    const QByteArray tempos = change ? "1, 0, Tempo, 750000\n1, 960, Tempo, 300000\n1, 960, End_track\n"
                                     : "1, 0, Tempo, 750000\n1, 0, End_track\n";
    // The && chain stops at the first failure, so csvmidi runs only on a fully accepted CSV file.
    return dir.isValid()
           && writeAll(csv, "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n" + tempos
                                + "2, 0, Start_track\n2, 0, Program_c, 0, 0\n2, 0, Note_on_c, 0, 60, 90\n"
                                  "2, 959, Note_off_c, 0, 60, 0\n2, 960, Note_on_c, 0, 67, 90\n"
                                  "2, 2400, Note_off_c, 0, 67, 0\n2, 2400, End_track\n0, 0, End_of_file\n")
           && run(QStringLiteral("csvmidi"), {csv, path});
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0)
        return;
    saved_ = true;
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (saved_)
        ::setrlimit(RLIMIT_FSIZE, &old_);
}

FeedingFifo::FeedingFifo(const QString &path, const QByteArray &bytes) : path_(QFile::encodeName(path))
{
    // 65536 bytes is the usual capacity of a Linux pipe; staying below it lets the single write
    // finish without waiting for the reader to drain it. mkfifo also fails when the path already
    // exists.
    if (bytes.size() >= 65536 || ::mkfifo(path_.constData(), 0644) != 0)
        return;
    ok_ = true;
    writer_ = std::thread([name = path_, bytes] {
        // A reader that opens and leaves at once makes the write fail; the signal for that is kept
        // from this thread (and so from the test).
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Blocks until some reader opens the FIFO, which is why this runs on a thread of its own.
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        if (::write(fd, bytes.constData(), size_t(bytes.size())) < 0) {
            // nobody read it: what the test wants to see when the loader refused the FIFO
        }
        ::close(fd);
    });
}

FeedingFifo::~FeedingFifo()
{
    if (!ok_)
        return;
    // Opening the read end lets a writer still waiting for a reader go on; it then writes into the
    // pipe's buffer and leaves.
    const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The read end stays open until the join: closed sooner, a writer that had not yet reached its
    // open would find no reader and block for good.
    writer_.join();
    if (fd >= 0)
        ::close(fd);
    ::unlink(path_.constData());
}

// lockedFile must exist, since a missing file fails to open as well and would count as locked.
bool UnprivilegedFiles::works(const QString &lockedFile)
{
    QFile probe(lockedFile);
    return !probe.open(QIODevice::ReadOnly);
}

int copyDefaultSkin(const QString &images)
{
    const QDir skin(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../../skin/images"));
    if (!QDir().mkpath(images))
        return -1;
    const QStringList names = skin.entryList(QDir::Files);
    // QFile::copy does not overwrite, so a file of the same name already in the target folder
    // gives -1.
    for (const QString &name : names)
        if (!QFile::copy(skin.filePath(name), QDir(images).filePath(name)))
            return -1;
    return int(names.size());
}

} // namespace fixtures
