#pragma once
// What several benchmarks need the same way: an X server of their own, and a playlist host that
// answers every question without showing anything.
#include "player/playlist/PlaylistHost.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

// Xvfb on a display it picks itself (-displayfd), ended with the object.
class XServer
{
public:
    XServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                            "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // ":N", or empty when the server did not start.
    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A playlist host with no window: no messages, no dialogs, every question answered yes.
class NullPlaylistHost : public PlaylistHost
{
public:
    void ShowCurrentSong(int16_t) override {}
    void PlaySong(int16_t) override {}
    bool confirmDelete() const override { return false; }
    QStringList OpenFileNames(const QString &) override { return {}; }
    QString SaveFileName(const QString &) override { return {}; }
    bool AskYesNo(const QString &, const QString &) override { return true; }
    void showMessage(const QString &) override {}
    std::unique_ptr<PlaylistProgress> StartProgress(const QString &) override { return nullptr; }
    void ShowPlaylistMenu(const QPoint &) override {}
};

} // namespace bench
