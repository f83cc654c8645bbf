#pragma once
// The one way in from outside the window: a later start's hand-over (its files, then its wish to
// see the window), every call and property write of the desktop's media controls, and the end
// signals. Commands run in the order they came, on the window's thread, and only when the window
// can take them: not before its start-up is done, and not while a dialog, a menu, a folder walk or
// the playlist's slide runs (a command must not change the playlist under them, nor run inside
// the event loop a dialog runs). A command that has to wait is tried again when the window is free.
//
// An end signal runs the shut-down after the commands already in, but never waits for the user: a
// logout gives the program a few seconds only, so a dialog or a menu does not hold it.
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace desktop {

class CommandDoor : public QObject
{
    Q_OBJECT
public:
    using Command = std::function<void()>;
    // How often a busy window is asked again (besides Knock).
    static constexpr int kRetryMs = 100;

    // `busy`: a command would now run inside something it must not. `awaitsUser`: of those, one
    // that only the user ends (a dialog, a menu); an end does not wait for it. A folder walk is
    // busy but ends by itself: an end waits for it, so the songs it was handed are kept.
    CommandDoor(std::function<bool()> busy, std::function<bool()> awaitsUser, QObject *parent = nullptr);

    // Start-up is done: what waited runs, from the event loop, and from now on commands run as
    // they come (at once when the window is free).
    void Open();
    // A command from outside, after those before it.
    void Enter(Command command);
    // An end signal: `shutDown` runs once the door is open, after the commands already in (unless
    // the window awaits the user), and at once when it comes inside one of them.
    void End(Command shutDown);
    // The shut-down has begun: nothing more runs, what waits is dropped.
    void Close();
    // The window may have become free (a walk ended): what waits is tried again soon.
    void Knock();

    bool pending() const { return !queue_.empty(); }
    // Commands and an end may still come through: start-up is done and no end has begun.
    bool open() const { return open_ && !closed_; }

private:
    void deliver();
    void finish();

    std::function<bool()> busy_;
    std::function<bool()> awaitsUser_;
    std::deque<Command> queue_;
    Command shutDown_;
    QTimer retry_;
    bool open_ = false;
    bool closed_ = false;
    bool running_ = false;
};

} // namespace desktop
