#pragma once
// A scripted media engine for the tests of the transport and the status display: no sound, no
// clock. Opening, playing, pausing and stopping change the state as a real engine would (and
// announce it); the test sets durations, positions and states by hand and reads back every command
// the player gave, in order.
#include "player/playback/MediaEngine.h"

#include <QHash>
#include <QStringList>

class FakeMediaEngine : public MediaEngine
{
public:
    using MediaEngine::MediaEngine;

    // --- script ---
    // The length a file reports once it is opened (others report defaultDuration).
    void setDurationFor(const QString &path, double seconds) { durations_.insert(path, seconds); }
    void setDefaultDuration(double seconds) { defaultDuration_ = seconds; }
    // A path that fails to open: the engine reports state 6 (and the path, as MediaFile), gives
    // reason as MediaError, and nothing plays.
    void setUnplayable(const QString &path, const QString &reason = QStringLiteral("The file cannot be played."))
    {
        unplayable_.insert(path, reason);
    }
    // The path opens again from now on.
    void setPlayable(const QString &path) { unplayable_.remove(path); }
    // The file that is open breaks: state 6 with reason as MediaError, as when the stream fails.
    void scriptFailure(const QString &reason);
    // Changes what the engine reports now, without recording a command.
    void scriptDuration(double seconds) { duration_ = seconds; }
    // The length changes after the open, announced like the real engine's corrections.
    void scriptDurationChange(double seconds)
    {
        duration_ = seconds;
        Q_EMIT MediaDurationChanged();
    }
    void scriptPosition(double seconds) { position_ = seconds; }
    void scriptState(int state);   // announces the change like the real engine
    // The song plays out into the one queued by setMediaNext, as the real engine goes on without a
    // gap: when a choice follows the file open, that file is open from its start and the start is
    // announced; false (and nothing changes) when none does. `choice` is what the engine took when
    // the stream neared its end (by default the value now), so a test can change the window's
    // choice between the two moments.
    bool scriptNextStarts();
    bool scriptNextStarts(const NextSong::Choice &choice);
    // The song plays out: the place reaches the length and the engine stops by itself, as the real
    // one does at the end of its stream.
    void scriptEnd()
    {
        position_ = duration_;
        changeState(Stopped);
    }

    // Commands received, in order: "MediaFile <path>", "MediaPlay", "MediaPause", "MediaStop",
    // "MediaPosition <seconds>", "MediaVolume <n>", "MediaBalance <n>".
    const QStringList &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // --- MediaEngine ---
    void setMediaFile(const QString &path) override;
    QString MediaFile() const override { return file_; }
    QString MediaError() const override { return error_; }
    double MediaDuration() const override { return duration_; }
    double MediaPosition() const override { return position_; }
    void setMediaPosition(double seconds) override;
    int MediaState() const override { return state_; }
    void MediaPlay() override;
    void MediaPause() override;
    void MediaStop() override;
    void setMediaVolume(int hundredthsDb) override;
    int MediaVolume() const override { return volume_; }
    void setMediaBalance(int hundredthsDb) override;
    int MediaBalance() const override { return balance_; }

private:
    void changeState(int state);

    QHash<QString, double> durations_;
    QHash<QString, QString> unplayable_;
    double defaultDuration_ = 0;
    QStringList calls_;
    QString file_;
    QString error_;
    double duration_ = 0;
    double position_ = 0;
    int state_ = NoFile;
    int volume_ = 0;
    int balance_ = 0;
};
