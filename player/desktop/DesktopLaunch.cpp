/*
 * The constructor settles how this start ends: it reads the command line, prints what that calls
 * for, then claims a role with its encoded request in hand. When it sets finished_, main() has
 * only exitCode_ left to return. Otherwise RunPlayer() loads the module and passes it a start
 * block that borrows this object's buffers and claim, so the object must outlive the player's run.
 */
#include "player/desktop/DesktopLaunch.h"

#include "InstallPaths.h"
#include "player/common/StandardError.h"
#include "player/desktop/CommandLine.h"
#include "player/desktop/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <dlfcn.h>

namespace desktop {

DesktopLaunch::DesktopLaunch(int argc, char **argv)
{
    const common::Outcome<CommandLine> parsed = ParseCommandLine(ArgumentsOf(argc, argv), QDir::currentPath());
    if (!parsed) {
        common::ReportLine(parsed.message());
        finished_ = true;
        exitCode_ = kUsageErrorStatus;
        return;
    }
    const CommandLine &line = *parsed;
    // A refused name costs only its own line: of three names with one refused, the request carries
    // two, and with none left the start still goes on.
    for (const common::Outcome<QString> &name : line.names)
        if (!name)
            common::ReportLine(name.message());
    if (line.exit) {
        std::fputs(line.output.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        finished_ = true;
        return;
    }
    // Encoded before the claim, which needs it to hand over; if this start becomes the player, the
    // same bytes reach it through playerStart().
    request_ = EncodeOpenRequest(OpenRequest{line.paths(), !line.enqueue});

    // The runtime folder is looked up only now: --help and --version need none.
    claim_ = std::make_unique<InstanceClaim>(InstanceFiles::ForUser());
    const common::Outcome<InstanceClaim::Role> role = claim_->claim(request_, kPatienceMs);
    if (!role) {
        common::ReportLine(role.message());
        finished_ = true;
        exitCode_ = 1;
        return;
    }
    switch (*role) {
    case InstanceClaim::Role::HandedOver:
        finished_ = true;
        return;
    case InstanceClaim::Role::Unguarded:
        // socket_ stays empty, so the player gets a null socket: it then neither listens nor calls
        // the two claim callbacks.
        break;
    case InstanceClaim::Role::Player:
        socket_ = QFile::encodeName(claim_->files().socket);
        break;
    }
}

DesktopLaunch::~DesktopLaunch() = default;

QuenloPlayerStart DesktopLaunch::playerStart()
{
    QuenloPlayerStart start{};
    start.request = request_.constData();
    start.requestSize = std::size_t(request_.size());
    start.socket = socket_.isEmpty() ? nullptr : socket_.constData();
    start.context = claim_.get();
    // Captureless, so they convert to plain function pointers; the claim comes back as the
    // context. The player runs this one on a thread of its own and joins it before calling ending.
    start.listening = [](void *claim) { static_cast<InstanceClaim *>(claim)->release(); };
    start.ending = [](void *claim) { static_cast<InstanceClaim *>(claim)->holdUntilExit(kPatienceMs); };
    return start;
}

int DesktopLaunch::RunPlayer(int argc, char **argv)
{
    // Only from beside the program, or its install folder: never from a search path.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QString module = folder + QLatin1Char('/') + QLatin1String(kPlayerModule);
    if (!QFileInfo::exists(module))
        module = QDir::cleanPath(folder + QStringLiteral("/" QUENLO_PLUGIN_RELDIR "/") + QLatin1String(kPlayerModule));
    void *handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_LAZY | RTLD_LOCAL);
    // Without a handle dlsym is skipped, so dlerror() below still tells why dlopen failed.
    const auto entry = handle ? reinterpret_cast<QuenloPlayerMainFunction>(::dlsym(handle, kPlayerMainName)) : nullptr;
    if (!entry) {
        common::ReportLine(QStringLiteral("quenlo: cannot load the player from %1: %2")
                               .arg(module, QString::fromLocal8Bit(::dlerror())));
        return 1;
    }
    const QuenloPlayerStart start = playerStart();
    // The module stays loaded to the end: objects of its libraries live until the process exits.
    return entry(argc, argv, &start);
}

} // namespace desktop
