#include "player/desktop/CommandDoor.h"

namespace desktop {

CommandDoor::CommandDoor(std::function<bool()> busy, std::function<bool()> awaitsUser, QObject *parent)
    : QObject(parent), busy_(std::move(busy)), awaitsUser_(std::move(awaitsUser))
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &CommandDoor::deliver);
}

void CommandDoor::Open()
{
    if (open_)
        return;
    open_ = true;
    // From the event loop: the shut-down that an early signal asks for must find it running.
    QTimer::singleShot(0, this, &CommandDoor::deliver);
}

void CommandDoor::Enter(Command command)
{
    if (closed_ || !command)
        return;
    queue_.push_back(std::move(command));
    deliver();
}

void CommandDoor::End(Command shutDown)
{
    if (closed_)
        return;
    shutDown_ = std::move(shutDown);
    if (!open_)
        return;
    // Inside a command (a message box of it runs the event loop) the end does not wait for the
    // user to close the box.
    if (running_)
        finish();
    else
        deliver();
}

void CommandDoor::Close()
{
    closed_ = true;
    queue_.clear();
    retry_.stop();
}

void CommandDoor::Knock()
{
    if (!closed_ && (!queue_.empty() || shutDown_))
        QTimer::singleShot(0, this, &CommandDoor::deliver);
}

void CommandDoor::finish()
{
    const Command shutDown = std::move(shutDown_);
    shutDown_ = nullptr;
    Close();
    shutDown();
}

void CommandDoor::deliver()
{
    if (!open_ || running_ || closed_)
        return;
    running_ = true;
    while (!closed_ && !queue_.empty() && !busy_()) {
        const Command command = std::move(queue_.front());
        queue_.pop_front();
        command();
    }
    running_ = false;
    if (closed_)
        return;
    // What was already accepted goes in before an end, so the shut-down saves it; what runs by
    // itself (a walk of what was accepted, the slide) is waited for, the user never.
    if (shutDown_ && ((queue_.empty() && !busy_()) || awaitsUser_()))
        finish();
    else if (!queue_.empty() || shutDown_)
        retry_.start();
}

} // namespace desktop
