#pragma once
// Hands what comes from outside the window (this start's own command line, later starts' requests,
// the end signals) to the window, in the order it came, and only when the window can take it: not
// before start-up is done, and not while a dialog or a long operation is running.
#include "player/desktop/DesktopHost.h"
#include "player/desktop/OpenRequest.h"

#include <QObject>
#include <QTimer>

#include <deque>

namespace desktop {

class DesktopSession : public QObject
{
    Q_OBJECT
public:
    // How often a busy window is asked again.
    static constexpr int kRetryMs = 100;

    explicit DesktopSession(DesktopHost &host, QObject *parent = nullptr);

    // Queues a request; `raise` brings the window to the front after it (a later start's request).
    void Enqueue(const OpenRequest &request, bool raise);
    // Start-up is done: what waited is delivered, and from now on requests go at once.
    void Started();
    // An end signal: the shut-down runs once start-up is done, after the requests already taken
    // and their walks (unless the window waits for the user: a dialog, a menu).
    void ExitRequested();
    // The shut-down has begun: nothing more is delivered.
    void Stop();

    bool pending() const { return !queue_.empty(); }

private:
    struct Item
    {
        OpenRequest request;
        bool raise = false;
    };
    void deliver();
    void finish();

    DesktopHost &host_;
    std::deque<Item> queue_;
    QTimer retry_;
    bool started_ = false;
    bool stopped_ = false;
    bool exitWanted_ = false;
    bool delivering_ = false;
};

} // namespace desktop
