#include "player/desktop/DesktopService.h"

#include "player/desktop/DesktopSession.h"
#include "player/desktop/InstanceServer.h"
#include "player/desktop/SignalBridge.h"

#include <QFile>

#include <cstdio>

namespace desktop {

DesktopService::DesktopService(const QuenloPlayerStart &start) : start_(start)
{
    // The program made the request from its own command line; it is read as any other is.
    OpenRequestReader reader;
    if (reader.feed(QByteArray(start.request, qsizetype(start.requestSize))) == OpenRequestReader::State::Complete)
        own_ = reader.request();
    // From here on this process is the player: an end signal must reach its shut-down.
    SignalBridge::Install();
}

DesktopService::~DesktopService() = default;

void DesktopService::Serve(DesktopHost &host)
{
    session_ = std::make_unique<DesktopSession>(host);
    signals_ = std::make_unique<SignalBridge>();
    QObject::connect(signals_.get(), &SignalBridge::received, session_.get(), &DesktopSession::ExitRequested);
    if (start_.socket) {
        server_ = std::make_unique<InstanceServer>();
        if (const common::Outcome<> listening = server_->listen(QFile::decodeName(start_.socket)); !listening) {
            std::fputs((listening.message() + QStringLiteral("; later starts will not reach this player\n")).toLocal8Bit().constData(),
                       stderr);
            server_.reset();
        } else {
            QObject::connect(server_.get(), &InstanceServer::requested, session_.get(),
                             [this](const OpenRequest &request) { session_->Enqueue(request, true); });
        }
        start_.listening(start_.context);
    }
    session_->Enqueue(own_, false);
}

void DesktopService::Started()
{
    if (session_)
        session_->Started();
}

void DesktopService::Stop()
{
    if (session_)
        session_->Stop();
    if (server_) {
        start_.ending(start_.context);
        server_->close();
    }
}

} // namespace desktop
