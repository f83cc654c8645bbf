/*
 * Measures work in a forked child and brings one number back through a pipe. The child resets its
 * peak mark, notes its resident size, caps its address space, runs the work and sends the mark's
 * rise in bytes. Its parent waits on the pipe first and reaps the child afterwards. Failures
 * inside the child become exit codes, which the parent turns into an empty result.
 */
#include "tests/support/PeakMemory.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <exception>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUENLO_PEAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENLO_PEAK_SANITIZED 1
#endif
#endif

namespace fixtures {

namespace {

// A "Vm...:  123 kB" line of /proc/self/status, in bytes.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

std::optional<qint64> PeakGrowthInChild(const std::function<void()> &work, qint64 limit)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    // Empties the stdio buffers first, or the child would inherit pending output and could print
    // it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeFds[0]);
        qint64 growth = -1;
        try {
            QFile reset(QStringLiteral("/proc/self/clear_refs"));
            if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
                ::_exit(2);
            // QFile buffers the write, so closing it is what hands the "5" to the kernel before
            // the start size is read.
            reset.close();
            const qint64 start = statusBytes("VmRSS:");
#ifndef QUENLO_PEAK_SANITIZED
            const rlimit room{rlim_t(statusBytes("VmSize:") + limit), rlim_t(statusBytes("VmSize:") + limit)};
            ::setrlimit(RLIMIT_AS, &room);
#else
            (void)limit;
#endif
            work();
            growth = statusBytes("VmHWM:") - start;
        } catch (const std::exception &) {
            ::_exit(3);
        }
        const bool sent = ::write(pipeFds[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipeFds[1]);
    qint64 growth = -1;
    const bool got = ::read(pipeFds[0], &growth, sizeof growth) == sizeof growth;
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return growth;
}

} // namespace fixtures
