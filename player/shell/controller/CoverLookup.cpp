/*
 * Hands song paths from the owner's thread to one worker through a single slot, pending_, and
 * sends answers back as queued calls on inbox_. The mutex guards only pending_ and stopping_;
 * latest_ and the callbacks are used on the owner's thread alone.
 */
#include "player/shell/controller/CoverLookup.h"

#include "player/playlist/SongRow.h"
#include "player/tags/CoverArt.h"

#include <QUrl>

// worker_ is declared last, so run() starts only once the other members exist.
CoverLookup::CoverLookup(QString cacheFolder, std::function<void(const QString &, const QString &)> found)
    : cacheFolder_(std::move(cacheFolder)), found_(std::move(found)), worker_([this] { run(); })
{
}

CoverLookup::~CoverLookup()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void CoverLookup::setAlbumFound(std::function<void(const QString &, const QString &)> albumFound)
{
    albumFound_ = std::move(albumFound);
}

void CoverLookup::lookup(const QString &songPath, bool preferId3v2)
{
    latest_ = songPath;
    {
        const std::lock_guard lock(mutex_);
        pending_ = Request{songPath, preferId3v2, bool(albumFound_)};
    }
    wake_.notify_one();
}

void CoverLookup::run()
{
    // Once per start, here beside the window: the cache keeps its bounds across runs.
    coverart::TrimCache(cacheFolder_);
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested under the lock, so a request posted while the worker was
            // busy is still seen.
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_)
                return;
            request = std::move(*pending_);
            // A moved-from optional still holds a value; without the reset the loop would run
            // again on it.
            pending_.reset();
        }
        const QString path = request.path;
        if (request.album) {
            // The album first: the desktop shows it with the title, the cover may take longer.
            const QString album = SongAlbum(path, request.preferId3v2);
            QMetaObject::invokeMethod(
                &inbox_,
                [this, path, album] {
                    // Compared on delivery: if B was asked for after A, A's queued album is
                    // dropped here.
                    if (path == latest_)
                        albumFound_(path, album);
                },
                Qt::QueuedConnection);
        }
        const QString file = coverart::CoverFile(path, cacheFolder_);
        const QString url = file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        QMetaObject::invokeMethod(
            &inbox_,
            [this, path, url] {
                if (path == latest_)
                    found_(path, url);
            },
            Qt::QueuedConnection);
    }
}
