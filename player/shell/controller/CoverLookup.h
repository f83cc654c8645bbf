#pragma once
// Finds the cover of the song shown (coverart::CoverFile) on a thread of its own, so the window's
// thread never reads the song or writes the cache; the answer comes back on the owner's thread, and
// only for the song last asked about (a lookup overtaken by a later song is dropped). Before its
// first lookup the worker trims the cache folder to its bounds (coverart::TrimCache).
//
// Threads: lookup() and the destructor run on the owner's thread; the worker runs CoverFile and
// posts its answer to `inbox_`, which lives on the owner's thread; the worker is joined before the
// inbox goes, so no answer is delivered to a lookup that has gone.
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class CoverLookup
{
public:
    // found(songPath, fileUrl) runs on the owner's thread; fileUrl is empty when the song has no
    // cover.
    CoverLookup(QString cacheFolder, std::function<void(const QString &, const QString &)> found);
    ~CoverLookup();
    CoverLookup(const CoverLookup &) = delete;
    CoverLookup &operator=(const CoverLookup &) = delete;

    // Looks for the song's cover, replacing a lookup that has not started yet; with an album
    // reader set, reads the song's album first (its MP3 tags chosen by `preferId3v2`).
    void lookup(const QString &songPath, bool preferId3v2 = false);
    // The same worker reads the album the song's tag names, for the desktop: albumFound(songPath,
    // album) runs on the owner's thread, for the song last asked about.
    void setAlbumFound(std::function<void(const QString &, const QString &)> albumFound);

private:
    void run();

    const QString cacheFolder_;
    std::function<void(const QString &, const QString &)> found_;
    std::function<void(const QString &, const QString &)> albumFound_;  // set before any lookup
    QObject inbox_;
    QString latest_;  // the owner's: the song last asked about

    std::mutex mutex_;
    std::condition_variable wake_;
    struct Request
    {
        QString path;
        bool preferId3v2 = false;
        bool album = false;
    };
    std::optional<Request> pending_;
    bool stopping_ = false;
    std::thread worker_;
};
