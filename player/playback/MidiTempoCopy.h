#pragma once
// GStreamer's MIDI parser plays a song whose tempo changes with its notes out of time and its
// length wrong (see MidiWithOneTempo). Such a song is handed to it as a copy with one tempo,
// written into a folder of its own (mode 0700, in the user's runtime folder when there is one)
// that is removed with this object, when the song is left. Everything else (the place, the length,
// the desktop's controls, the playlist) goes on naming the original file.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class MidiTempoCopy
{
public:
    // The copy to play instead of the file whose MIDI parser would read `song`; none when the song
    // plays right as it is, or when no copy can be written (the file then plays as it is).
    static std::shared_ptr<const MidiTempoCopy> For(const QByteArray &song);

    explicit MidiTempoCopy(const QString &folderTemplate) : folder_(folderTemplate) {}
    const QString &path() const { return path_; }

private:
    QTemporaryDir folder_;
    QString path_;
};
