#pragma once
// What an internet radio station tells while it plays, shown where a song's texts are shown: the
// song on now in the song label and the caption (as a song change shows a song's), the station's
// name as its row's title. Plain logic on the engine's notices and the transport's host.
#include "player/playback/MediaEngine.h"
#include "player/playback/TransportHost.h"
#include "player/playlist/PlayOrder.h"

#include <QObject>
#include <QString>
#include <functional>

// The song a station plays now, as title and artist. An Ogg stream tells both; an ICY StreamTitle
// is "Artist - Title" as a rule, split at its first " - " (artistTold then). Without a title yet, or
// without an artist in it, the station stands for the missing part: its name (or the row's title)
// and "Radio".
struct StationSongTexts
{
    QString title;
    QString artist;
    bool artistTold = false;  // the artist came from the stream, not from the station
};
StationSongTexts StationTexts(const StreamNews &news, const QString &rowTitle);

class StationDisplay : public QObject
{
    Q_OBJECT
public:
    // rename: a station's row takes the name it told as its title (the path is its address).
    using Rename = std::function<void(const QString &address, const QString &name)>;
    // All three must outlive the display.
    StationDisplay(MediaEngine &engine, TransportHost &host, const PlayOrder &order, Rename rename,
                   QObject *parent = nullptr);

    // Shows what the station open tells now, when it is the current song's.
    void show();

private:
    MediaEngine &engine_;
    TransportHost &host_;
    const PlayOrder &order_;
    Rename rename_;
    QString shownLabel_;
    QString shownAddress_;
};
