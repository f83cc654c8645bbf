#pragma once
// Debian's icecast2 as the tests' station server: a private configuration in a folder of the
// test's own, a free port of 127.0.0.1, and its sources: ffmpeg playing an MP3 file in a loop on one
// mount (its title set through the server's admin interface, as a station's playout system sets
// it), and ogg_source.py playing chained Ogg Opus files (each with its own tags) on another. Run as
// root it gives up root for nobody, as its configuration allows. Everything ends with the object.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace fixtures {

class Icecast
{
public:
    // The server's files go into folder (which must exist); port 0: a free one.
    explicit Icecast(const QString &folder, int port = 0);
    ~Icecast();
    Icecast(const Icecast &) = delete;
    Icecast &operator=(const Icecast &) = delete;

    // Starts the server (again, after stop) on its port; true once it answers.
    bool start();
    // Ends the server (and with it every connection and source).
    void stop();
    int port() const { return port_; }
    QString url(const QString &mount) const;

    // ffmpeg plays the MP3 file in a loop on mount, named stationName; true once the mount plays.
    bool feedMp3(const QString &mount, const QString &mp3, const QString &stationName);
    // ogg_source.py plays the Ogg files one after the other in a loop on mount, each `seconds` long.
    bool feedOgg(const QString &mount, const QStringList &oggFiles, double seconds);
    // The title of the mount's stream, as the playout system sets it.
    bool setTitle(const QString &mount, const QString &title);

private:
    bool startFfmpeg(const QString &mount, const QString &mp3, const QString &stationName);
    // Whether the mount plays, waited for while its source runs.
    bool mountPlays(const QString &mount, const QProcess &source);

    QString folder_;
    int port_;
    std::unique_ptr<QProcess> server_;
    std::vector<std::unique_ptr<QProcess>> sources_;
};

} // namespace fixtures
