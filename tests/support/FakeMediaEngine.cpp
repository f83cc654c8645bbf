/*
 * Keeps a media engine's state in plain fields: each player command is appended to the call log
 * first and then applied, while the script methods alter the same fields without logging. State
 * changes all pass through changeState, which signals only a real change. Fields are filled in
 * before a signal goes out, so a slot that queries the engine sees the new values.
 */
#include "tests/support/FakeMediaEngine.h"

void FakeMediaEngine::scriptState(int state)
{
    changeState(state);
}

void FakeMediaEngine::changeState(int state)
{
    if (state == state_)
        return;
    const int old = state_;
    state_ = state;
    Q_EMIT MediaStateChanged(old, state);
}

void FakeMediaEngine::setMediaFile(const QString &path)
{
    calls_.append(QStringLiteral("MediaFile ") + path);
    // Like the real engine, it reports the path it was given even when that did not open.
    file_ = path;
    position_ = 0;
    // value() yields an empty string for a path not marked unplayable, so a good open also clears
    // the error of the one before.
    error_ = unplayable_.value(path);
    if (path.isEmpty() || unplayable_.contains(path)) {
        duration_ = 0;
        changeState(NoFile);
    } else {
        duration_ = durations_.value(path, defaultDuration_);
        changeState(Stopped);
    }
    Q_EMIT MediaOpened();
}

void FakeMediaEngine::scriptFailure(const QString &reason)
{
    error_ = reason;
    duration_ = 0;
    position_ = 0;
    changeState(NoFile);
}

void FakeMediaEngine::setMediaPosition(double seconds)
{
    calls_.append(QStringLiteral("MediaPosition ") + QString::number(seconds));
    position_ = seconds;
}

void FakeMediaEngine::MediaPlay()
{
    calls_.append(QStringLiteral("MediaPlay"));
    // With no file open the command is still logged, but the state stays NoFile.
    if (state_ != NoFile)
        changeState(Playing);
}

void FakeMediaEngine::MediaPause()
{
    calls_.append(QStringLiteral("MediaPause"));
    if (state_ == Playing)
        changeState(Paused);
}

void FakeMediaEngine::MediaStop()
{
    calls_.append(QStringLiteral("MediaStop"));
    if (state_ == Playing || state_ == Paused)
        changeState(Stopped);
}

void FakeMediaEngine::setMediaVolume(int hundredthsDb)
{
    calls_.append(QStringLiteral("MediaVolume ") + QString::number(hundredthsDb));
    volume_ = hundredthsDb;
}

void FakeMediaEngine::setMediaBalance(int hundredthsDb)
{
    calls_.append(QStringLiteral("MediaBalance ") + QString::number(hundredthsDb));
    balance_ = hundredthsDb;
}

bool FakeMediaEngine::scriptNextStarts()
{
    return scriptNextStarts(MediaNext());
}

bool FakeMediaEngine::scriptNextStarts(const NextSong::Choice &choice)
{
    // A choice made to follow "a.mp3" is refused while "b.mp3" is open. On success the state stays
    // Playing, so MediaNextStarted is the only signal.
    if (choice.path.isEmpty() || choice.after != file_ || state_ != Playing)
        return false;
    file_ = choice.path;
    position_ = 0;
    error_.clear();
    duration_ = durations_.value(choice.path, defaultDuration_);
    Q_EMIT MediaNextStarted(choice.serial);
    return true;
}
