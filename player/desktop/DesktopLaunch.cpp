#include "player/desktop/DesktopLaunch.h"

#include "player/desktop/CommandLine.h"
#include "player/desktop/DesktopSession.h"
#include "player/desktop/SignalBridge.h"

#include <QDir>

#include <cstdio>

namespace desktop {
namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

DesktopLaunch::DesktopLaunch(int argc, char **argv)
{
    const CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv), QDir::currentPath());
    for (const QString &error : line.errors)
        print(stderr, error + QLatin1Char('\n'));
    if (line.exit) {
        print(stdout, line.output);
        finished_ = true;
        exitCode_ = line.exitCode;
        return;
    }
    own_ = OpenRequest{line.paths, !line.enqueue};

    // The runtime folder is looked up only now: --help and --version need none.
    claim_ = std::make_unique<InstanceClaim>(InstanceFiles::ForUser());
    switch (claim_->claim(EncodeOpenRequest(own_), kPatienceMs)) {
    case InstanceClaim::Outcome::HandedOver:
        finished_ = true;
        return;
    case InstanceClaim::Outcome::NoAnswer:
        print(stderr, claim_->error() + QLatin1Char('\n'));
        finished_ = true;
        exitCode_ = 1;
        return;
    case InstanceClaim::Outcome::Unguarded:
        print(stderr, claim_->error() + QLatin1Char('\n'));
        break;
    case InstanceClaim::Outcome::Primary:
        primary_ = true;
        break;
    }
    // From here on this process is the player: an end signal must reach its shut-down.
    SignalBridge::Install();
}

DesktopLaunch::~DesktopLaunch() = default;

void DesktopLaunch::Serve(DesktopHost &host)
{
    session_ = std::make_unique<DesktopSession>(host);
    signals_ = std::make_unique<SignalBridge>();
    QObject::connect(signals_.get(), &SignalBridge::received, session_.get(), &DesktopSession::ExitRequested);
    if (primary_) {
        server_ = std::make_unique<InstanceServer>();
        QString error;
        if (!server_->listen(claim_->files().socket, &error)) {
            print(stderr, error + QStringLiteral("; later starts will not reach this player\n"));
            server_.reset();
        } else {
            QObject::connect(server_.get(), &InstanceServer::requested, session_.get(),
                             [this](const OpenRequest &request) { session_->Enqueue(request, true); });
        }
        claim_->release();
    }
    session_->Enqueue(own_, false);
}

void DesktopLaunch::Started()
{
    if (session_)
        session_->Started();
}

void DesktopLaunch::Stop()
{
    if (session_)
        session_->Stop();
    if (server_) {
        claim_->holdUntilExit(kPatienceMs);
        server_->close();
    }
}

} // namespace desktop
