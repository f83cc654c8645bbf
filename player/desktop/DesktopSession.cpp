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
    if (!started_)
        return;
    // Inside a request (a message box of it runs the event loop) the end does not wait for the
    // user to close the box: a logout gives the program a few seconds only.
    if (delivering_)
        finish();
    else
        deliver();
}

void DesktopSession::Stop()
{
    stopped_ = true;
    queue_.clear();
    retry_.stop();
}

void DesktopSession::finish()
{
    exitWanted_ = false;
    Stop();
    host_.ExitPlayer();
}

void DesktopSession::deliver()
{
    if (!started_ || delivering_ || stopped_)
        return;
    // What was already accepted goes in before an end, so the shut-down saves it, unless the window
    // waits for the user: then the end does not wait.
    delivering_ = true;
    while (!stopped_ && !queue_.empty() && !host_.Busy()) {
        const Item item = std::move(queue_.front());
        queue_.pop_front();
        if (!item.request.paths.isEmpty())
            host_.OpenPaths(item.request.paths, item.request.play);
        if (item.raise && !stopped_)
            host_.RaiseWindow();
    }
    delivering_ = false;
    // An end waits for what runs by itself (a walk of what was accepted) but never for the user.
    if (exitWanted_ && ((queue_.empty() && !host_.Busy()) || host_.AwaitsUser()))
        finish();
    else if (!stopped_ && (!queue_.empty() || exitWanted_))
        retry_.start();
}

} // namespace desktop
