#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

QString privateFolder()
{
    // A function-local static: made on first use, removed with its contents when the program exits.
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "fuzz: cannot make a temporary folder: %s\n", qPrintable(folder.errorString()));
        std::abort();
    }
    return folder.path() + QLatin1Char('/');
}

QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = privateFolder() + name;
    const QByteArray native = QFile::encodeName(path);
    // Overwritten in place and then cut to length, not truncated first: ext4 flushes a file to disk
    // on close after a truncation to zero, which would slow every run a hundredfold.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("fuzz: cannot write the input file");
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::perror("fuzz: cannot write the input file");
            std::abort();
        }
        done += size_t(n);
    }
    if (::ftruncate(fd, off_t(size)) != 0) {
        std::perror("fuzz: cannot cut the input file to length");
        std::abort();
    }
    ::close(fd);
    return path;
}

} // namespace fuzz
