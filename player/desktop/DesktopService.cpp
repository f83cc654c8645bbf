#include "player/desktop/DesktopService.h"

#include "player/common/StandardError.h"
#include "player/desktop/CommandDoor.h"
#include "player/desktop/InstanceServer.h"
#include "player/desktop/SessionBusPlace.h"
#include "player/desktop/SignalBridge.h"

#include <QFile>


namespace desktop {

DesktopService::DesktopService(const QuenloPlayerStart &start) : start_(start)
{
    // The program made the request from its own command line; it is read as any other is.
    OpenRequestReader reader;
    if (reader.feed(QByteArray(start.request, qsizetype(start.requestSize))) == OpenRequestReader::State::Complete)
        own_ = reader.request();
    // From here on this process is the player: an end signal must reach its shut-down.
    SignalBridge::Install();
    // Before the toolkit starts, which connects to the session bus: one that is not there is
    // never launched for the player.
    NameTheSessionBus();
}

DesktopService::~DesktopService() = default;

void DesktopService::Serve(DesktopHost &host, CommandDoor &door)
{
    door_ = &door;
    signals_ = std::make_unique<SignalBridge>();
    QObject::connect(signals_.get(), &SignalBridge::received, &door,
                     [&host, &door] {
                         // First, so that a box that waits (and holds the door) goes.
                         host.EndSignalled();
                         door.End([&host] { host.ExitPlayer(); });
                     });
    if (start_.socket) {
        server_ = std::make_unique<InstanceServer>();
        if (const common::Outcome<> listening = server_->listen(QFile::decodeName(start_.socket)); !listening) {
            common::ReportLine(listening.message() + QStringLiteral("; later starts will not reach this player"));
            server_.reset();
        } else {
            QObject::connect(server_.get(), &InstanceServer::requested, &door,
                             [&host, &door](const OpenRequest &request) { enter(host, door, request, true); });
        }
        // The election's lock files go from the disk on a thread of their own: a busy disk takes
        // milliseconds per removal, and the window has not painted yet. A start meanwhile finds
        // this player listening.
        releasing_ = std::jthread([start = start_] { start.listening(start.context); });
    }
    enter(host, door, own_, false);
}

void DesktopService::enter(DesktopHost &host, CommandDoor &door, const OpenRequest &request, bool raise)
{
    // Two commands: the window comes up once the files are in, after their walk.
    if (!request.paths.isEmpty())
        door.Enter([&host, request] { host.OpenPaths(request.paths, request.play); });
    if (raise)
        door.Enter([&host] { host.RaiseWindow(); });
}

void DesktopService::Started()
{
    if (door_)
        door_->Open();
}

void DesktopService::Stop()
{
    if (door_)
        door_->Close();
    // The election is let go of before it is held again for the shut-down.
    if (releasing_.joinable())
        releasing_.join();
    if (server_) {
        start_.ending(start_.context);
        server_->close();
    }
}

} // namespace desktop
