#pragma once
// Helpers shared by the GStreamer engine's tests: spinning the event loop until something holds,
// and recording the engine's state notifications.
#include "player/playback/MediaEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <utility>
#include <vector>

namespace gsttest {

// Runs the event loop until condition() holds; false when timeoutMs passed first.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Spins the event loop for a while, so that queued notifications arrive.
inline void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Every MediaStateChanged of one engine, in order, and whether one came off the GUI thread.
struct StateLog
{
    explicit StateLog(MediaEngine &engine)
    {
        QObject::connect(&engine, &MediaEngine::MediaStateChanged, &receiver,
                         [this, &engine](int oldState, int newState) {
                             changes.emplace_back(oldState, newState);
                             stateSeen.push_back(engine.MediaState());
                             if (QThread::currentThread() != QCoreApplication::instance()->thread())
                                 offGuiThread = true;
                         });
    }
    QObject receiver;
    std::vector<std::pair<int, int>> changes;
    std::vector<int> stateSeen; // MediaState as the handler read it
    bool offGuiThread = false;
};

} // namespace gsttest
