// A slow disk for tests and benchmarks: a read-only view of a folder, mounted through FUSE, in
// which every open and every read of a file waits a given time first, as on a network share or a
// disk that spins up. Nothing is cached by the kernel (direct I/O, no attribute cache), so each
// read of the player really waits. With GATE, opens and reads also wait for as long as the file
// GATE exists, so a test decides when a read may end.
//
//   quenlo-slowfs DELAY_MS SOURCE MOUNTPOINT [GATE]   (in the foreground; SIGTERM unmounts, ends)
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string source;
int delayMs = 0;
std::string gate;

std::string real(const char *path) { return source + path; }

void wait()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    struct stat info{};
    while (!gate.empty() && ::stat(gate.c_str(), &info) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int getattr(const char *path, struct stat *info, fuse_file_info *)
{
    return ::lstat(real(path).c_str(), info) == 0 ? 0 : -errno;
}

int readlink(const char *path, char *buffer, size_t size)
{
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    DIR *folder = ::opendir(real(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent *entry = ::readdir(folder)) {
        struct stat info{};
        info.st_ino = entry->d_ino;
        info.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    ::closedir(folder);
    return 0;
}

int open(const char *path, fuse_file_info *file)
{
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    wait();
    const int fd = ::open(real(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = uint64_t(fd);
    file->direct_io = 1;
    return 0;
}

int read(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    wait();
    const ssize_t got = ::pread(int(file->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int release(const char *, fuse_file_info *file)
{
    ::close(int(file->fh));
    return 0;
}

void *init(fuse_conn_info *, fuse_config *config)
{
    config->direct_io = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->kernel_cache = 0;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s DELAY_MS SOURCE MOUNTPOINT [GATE]\n", argv[0]);
        return 2;
    }
    // A test killed (a hang guard, ctest's time limit) leaves no mount behind: the file system ends
    // with the process that started it, and unmounts as it ends.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 1;
    delayMs = std::atoi(argv[1]);
    if (argc == 5)
        gate = argv[4];
    char *resolved = ::realpath(argv[2], nullptr);
    if (!resolved) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], std::strerror(errno));
        return 1;
    }
    source = resolved;
    std::free(resolved);

    fuse_operations operations{};
    operations.getattr = getattr;
    operations.readlink = readlink;
    operations.readdir = readdir;
    operations.open = open;
    operations.read = read;
    operations.release = release;
    operations.init = init;
    char name[] = "quenlo-slowfs";
    char foreground[] = "-f";
    char options[] = "-oro,default_permissions,fsname=quenlo-slowfs";
    char *fuseArgs[] = {name, foreground, options, argv[3], nullptr};
    return fuse_main(4, fuseArgs, &operations, nullptr);
}
