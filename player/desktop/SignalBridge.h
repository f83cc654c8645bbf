#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C in the terminal) end the player through its
// event loop, with the same shut-down as Exit. The handler itself only writes the signal's number
// into a pipe, which is all a handler may safely do, and puts the three signals back to their
// default action: a second one, while the shut-down runs or when the event loop is stuck, ends the
// program at once.
#include <QObject>

class QSocketNotifier;

namespace desktop {

class SignalBridge : public QObject
{
    Q_OBJECT
public:
    // Catches the three signals from now on. Needs no application object; a signal caught before
    // a bridge exists waits in the pipe. False when the pipe cannot be made (the signals then keep
    // their default action).
    static bool Install();

    // Reports what Install catches, through the event loop of the thread that creates it.
    explicit SignalBridge(QObject *parent = nullptr);
    ~SignalBridge() override;

Q_SIGNALS:
    // Once: the first of the signals.
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier *notifier_ = nullptr;
    bool reported_ = false;
};

} // namespace desktop
