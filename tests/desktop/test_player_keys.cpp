// The key table as a plain object: every key listed once, and what the two toggles run in each
// play state of the engine.
#include "player/common/PlayStates.h"
#include "player/desktop/PlayerKeys.h"

#include <QKeySequence>
#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr int kStopped = PlayStates::Stopped;
constexpr int kPaused = PlayStates::Paused;
constexpr int kPlaying = PlayStates::Playing;
constexpr int kNoFile = PlayStates::NoFile;

std::optional<KeyRequest> requestOf(QKeyCombination key)
{
    for (const KeyBinding &b : player_keys::Bindings())
        if (b.key == key)
            return b.request;
    return std::nullopt;
}

TEST(PlayerKeys, EveryKeyOnceWithItsRequest)
{
    const std::pair<QKeyCombination, KeyRequest> expected[] = {
        {QKeyCombination(Qt::Key_Z), KeyRequest::Previous},
        {QKeyCombination(Qt::Key_X), KeyRequest::Play},
        {QKeyCombination(Qt::Key_C), KeyRequest::Pause},
        {QKeyCombination(Qt::Key_V), KeyRequest::Stop},
        {QKeyCombination(Qt::Key_B), KeyRequest::Next},
        {QKeyCombination(Qt::Key_Space), KeyRequest::PlayPause},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_O), KeyRequest::Open},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), KeyRequest::Save},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Q), KeyRequest::Exit},
        {QKeyCombination(Qt::Key_MediaPlay), KeyRequest::PlayPause},
        {QKeyCombination(Qt::Key_MediaTogglePlayPause), KeyRequest::PlayPause},
        {QKeyCombination(Qt::Key_MediaPause), KeyRequest::PauseIfPlaying},
        {QKeyCombination(Qt::Key_MediaStop), KeyRequest::Stop},
        {QKeyCombination(Qt::Key_MediaNext), KeyRequest::Next},
        {QKeyCombination(Qt::Key_MediaPrevious), KeyRequest::Previous},
    };
    EXPECT_EQ(player_keys::Bindings().size(), std::size(expected));
    QSet<int> seen;
    for (const KeyBinding &b : player_keys::Bindings()) {
        EXPECT_FALSE(seen.contains(b.key.toCombined())) << QKeySequence(b.key).toString().toStdString();
        seen.insert(b.key.toCombined());
    }
    for (const auto &[key, request] : expected)
        EXPECT_EQ(requestOf(key), request) << QKeySequence(key).toString().toStdString();
    // Letters with Shift or Ctrl are not the transport keys.
    EXPECT_FALSE(requestOf(QKeyCombination(Qt::ShiftModifier, Qt::Key_Z)));
    EXPECT_FALSE(requestOf(QKeyCombination(Qt::ControlModifier, Qt::Key_X)));
}

TEST(PlayerKeys, CommandsByPlayState)
{
    using W = WindowCommand;
    const struct
    {
        KeyRequest request;
        W stopped, paused, playing, noFile;
    } cases[] = {
        {KeyRequest::Previous, W::Previous, W::Previous, W::Previous, W::Previous},
        {KeyRequest::Play, W::Play, W::Play, W::Play, W::Play},
        {KeyRequest::Pause, W::Pause, W::Pause, W::Pause, W::Pause},
        {KeyRequest::Stop, W::Stop, W::Stop, W::Stop, W::Stop},
        {KeyRequest::Next, W::Next, W::Next, W::Next, W::Next},
        {KeyRequest::PlayPause, W::Play, W::Pause, W::Pause, W::Play},
        {KeyRequest::PauseIfPlaying, W::None, W::None, W::Pause, W::None},
        {KeyRequest::Open, W::Open, W::Open, W::Open, W::Open},
        {KeyRequest::Save, W::Save, W::Save, W::Save, W::Save},
        {KeyRequest::Exit, W::Exit, W::Exit, W::Exit, W::Exit},
    };
    for (const auto &c : cases) {
        const int request = static_cast<int>(c.request);
        EXPECT_EQ(player_keys::CommandFor(c.request, kStopped), c.stopped) << request;
        EXPECT_EQ(player_keys::CommandFor(c.request, kPaused), c.paused) << request;
        EXPECT_EQ(player_keys::CommandFor(c.request, kPlaying), c.playing) << request;
        EXPECT_EQ(player_keys::CommandFor(c.request, kNoFile), c.noFile) << request;
    }
    // A state the engine does not name leaves the toggle to the Play button, which starts nothing
    // that is not there.
    EXPECT_EQ(player_keys::CommandFor(KeyRequest::PlayPause, 3), W::Play);
}

} // namespace
