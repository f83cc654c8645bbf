/*
 * Carries a signal from its handler into the event loop through one pipe shared by the process.
 * Install() has to come before the bridge is constructed, as the constructor watches the pipe only
 * if it exists. The handler's byte wakes the notifier, which calls drain(), and that emits
 * received().
 */
#include "player/desktop/SignalBridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace desktop {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (const int each : kSignals)
        ::sigaction(each, &standard, nullptr);
    const unsigned char byte = static_cast<unsigned char>(number);
    // The pipe does not block, so a full one loses the byte instead of hanging the handler.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool SignalBridge::Install()
{
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction catcher{};
    catcher.sa_handler = onSignal;
    sigemptyset(&catcher.sa_mask);
    // Blocks all three in the handling thread, so a second signal there cannot end the program
    // before the byte is written.
    for (const int each : kSignals)
        sigaddset(&catcher.sa_mask, each);
    catcher.sa_flags = SA_RESTART;
    for (const int each : kSignals)
        ::sigaction(each, &catcher, nullptr);
    return true;
}

SignalBridge::SignalBridge(QObject *parent) : QObject(parent)
{
    if (pipeEnds[0] < 0)
        return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalBridge::drain);
    // A signal that came before this bridge existed is already in the pipe; the notifier reports it
    // on the first pass of the event loop.
}

SignalBridge::~SignalBridge() = default;

void SignalBridge::drain()
{
    unsigned char bytes[16];
    ssize_t count = 0;
    int first = 0;
    // Reads until the pipe is empty, or the notifier would fire again; 0 can mean "none yet"
    // because signal numbers start at 1.
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0)
        if (first == 0)
            first = bytes[0];
    if (first != 0 && !reported_) {
        reported_ = true;
        Q_EMIT received(first);
    }
}

} // namespace desktop
