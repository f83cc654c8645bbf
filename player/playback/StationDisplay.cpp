/*
 * Turns what a radio station's stream tells into the song label, the form title and the caption,
 * and passes the station's name on for its row. Each MediaStreamChanged notice runs show(), which
 * checks that the open stream is the current row's, reads the news and has StationTexts settle
 * title and artist. The label and address last shown are kept so that a repeated notice changes
 * nothing.
 */
#include "player/playback/StationDisplay.h"

#include "player/common/FileKinds.h"

StationSongTexts StationTexts(const StreamNews &news, const QString &rowTitle)
{
    const QString station = news.station.isEmpty() ? rowTitle : news.station;
    if (news.title.isEmpty())
        return {station, QStringLiteral("Radio"), false};
    if (!news.artist.isEmpty())
        return {news.title, news.artist, true};
    // "A - B" has the dash at 1, and 1 + 3 is less than 5, so it gives title "B" and artist "A". A
    // dash at the very start or end would leave one half empty, so such a title stays whole.
    const QString dash = QStringLiteral(" - ");
    const qsizetype at = news.title.indexOf(dash);
    if (at > 0 && at + dash.size() < news.title.size())
        return {news.title.mid(at + dash.size()).trimmed(), news.title.left(at).trimmed(), true};
    return {news.title, station, false};
}

StationDisplay::StationDisplay(MediaEngine &engine, TransportHost &host, const PlayOrder &order, Rename rename,
                               QObject *parent)
    : QObject(parent), engine_(engine), host_(host), order_(order), rename_(std::move(rename))
{
    connect(&engine_, &MediaEngine::MediaStreamChanged, this, &StationDisplay::show);
}

void StationDisplay::show()
{
    const int current = order_.Current();
    const QString address = engine_.MediaFile();
    // Rows count from 1, and the range is checked before SongPath is asked.
    if (current < 1 || current > host_.SongCount() || host_.SongPath(current) != address
        || !file_kinds::IsStreamUrl(address))
        return;
    const StreamNews news = engine_.MediaStream();
    // Comparing with the row's title keeps later notices from renaming a row that already bears
    // the name.
    if (!news.station.isEmpty() && news.station != host_.SongTitle(current) && rename_)
        rename_(address, news.station);
    const StationSongTexts texts = StationTexts(news, host_.SongTitle(current));
    const QString label = QStringLiteral("Current Song: ") + texts.title + QStringLiteral(" by ") + texts.artist;
    // Only a change of song is shown: the station's buffering and reconnects tell the status alone,
    // and a scrolling caption runs on.
    if (label == shownLabel_ && address == shownAddress_)
        return;
    shownLabel_ = label;
    shownAddress_ = address;
    host_.setSongLabel(label);
    // The trailing spaces keep the caption's end apart from its start as it scrolls round.
    const QString caption = host_.playerName() + QStringLiteral(" - [") + texts.title + QLatin1Char('-')
                            + texts.artist + QStringLiteral("]  ");
    host_.setFormTitle(caption);
    host_.setCaption(caption);
}
