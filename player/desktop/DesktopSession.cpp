#include "player/desktop/DesktopSession.h"

namespace desktop {

DesktopSession::DesktopSession(DesktopHost &host, QObject *parent) : QObject(parent), host_(host)
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &DesktopSession::deliver);
}

void DesktopSession::Enqueue(const OpenRequest &request, bool raise)
{
    if (stopped_)
        return;
    queue_.push_back(Item{request, raise});
    deliver();
}

void DesktopSession::Started()
{
    started_ = true;
    // From the event loop: the shut-down that an early signal asks for must find it running.
    QTimer::singleShot(0, this, &DesktopSession::deliver);
}

void DesktopSession::ExitRequested()
{
    exitWanted_ = true;
    deliver();
}

void DesktopSession::Stop()
{
    stopped_ = true;
    queue_.clear();
    retry_.stop();
}

void DesktopSession::deliver()
{
    if (!started_)
        return;
    if (exitWanted_) {
        // Ending does not wait for a dialog: a logout gives the program a few seconds only.
        exitWanted_ = false;
        Stop();
        host_.ExitPlayer();
        return;
    }
    // A request delivered from inside another one (a message box runs the event loop) waits for
    // that one to end; the loop below then takes it.
    if (delivering_)
        return;
    delivering_ = true;
    while (!stopped_ && !queue_.empty()) {
        if (host_.Busy()) {
            retry_.start();
            break;
        }
        const Item item = std::move(queue_.front());
        queue_.pop_front();
        if (!item.request.paths.isEmpty())
            host_.OpenPaths(item.request.paths, item.request.play);
        if (item.raise)
            host_.RaiseWindow();
    }
    delivering_ = false;
}

} // namespace desktop
