#include "player/playback/StatusDisplay.h"

#include "player/playback/FormatTime.h"
#include "player/common/FileKinds.h"

#include <utility>


QString RotateCaption(const QString &caption)
{
    if (caption.size() < 2)
        return caption;
    const qsizetype head = caption.at(0).isHighSurrogate() && caption.at(1).isLowSurrogate() ? 2 : 1;
    return caption.mid(head) + caption.left(head);
}

StatusDisplay::StatusDisplay(MediaEngine &engine, TransportHost &host, Transport &transport)
    : engine_(engine), host_(host), transport_(transport)
{
    QObject::connect(&engine_, &MediaEngine::MediaAnswered, &turns_, [this] { Answered(); });
}

void StatusDisplay::Timer1_Timer()
{
    // A tick waits its turn like a click: while the engine starts or carries out a click, nothing
    // it reports yet tells the end of a song. Ticks that come meanwhile would only repeat it.
    if (tickWaiting_)
        return;
    tickWaiting_ = true;
    engine_.whenSettled(turns_, [this] {
        tickWaiting_ = false;
        Tick();
    });
}

void StatusDisplay::Tick()
{
    // 1. The state word, and the two things a state asks for. The tick is in its turn already, so
    // the move to the next song is made at once.
    movedOnWord_.reset();
    const int state = engine_.MediaState();
    const bool ended = state == MediaEngine::Stopped && !host_.bStoppedByUser();
    if (ended)
        transport_.SongEnded();   // the engine ran to the end of the file
    // The seek bar keeps a value outside its range, or in the empty range of a song shorter than
    // half a second, without moving the knob, so every playing tick may write it.
    if (state == MediaEngine::Playing)
        host_.setSeekValue(float(engine_.MediaPosition()));
    const QString word = StatusWord(state);

    // 2. The caption runs leftwards one character per tick.
    if (host_.scrollTitle()) {
        const QString title = host_.sFormTitle();
        if (!title.isEmpty())
            host_.setFormTitle(RotateCaption(title));
        host_.setCaption(host_.sFormTitle());
    }

    // 3. The times, read after step 1 may have moved on to another song. An engine that answers
    // later has not opened that song yet: the times are shown again once it has answered the move
    // (Answered), so the new song's length shows at once rather than a tick later.
    ShowTimes(word);
    if (ended)
        movedOnWord_ = word;

    // 4. The end of the song. A song ends when the engine reports its end: the state it falls
    // to by itself at the end of the stream (step 1), or the start of the next song's stream when
    // songs follow each other without a gap. The rounded position is no end: it would cut up to a
    // second and a half off every song, and end a song paused in its last second. Only with no
    // file open, where no end can come, does a play request that failed to open its file move on
    // (bStoppedByUser false); so a list that was just filled does not start playing by itself.
    if (engine_.MediaState() == MediaEngine::NoFile && !host_.bStoppedByUser())
        transport_.PassOverUnopened();
}

void StatusDisplay::ShowTimes(const QString &word)
{
    const int now = engine_.MediaState();
    if (file_kinds::IsStreamUrl(engine_.MediaFile()) && (now == MediaEngine::Playing || now == MediaEngine::Paused)) {
        // A station has no length: the time played since it started, or what holds its sound up.
        const StreamNews news = engine_.MediaStream();
        if (!news.notice.isEmpty())
            host_.setStatusLabel(news.notice);
        else if (news.buffering >= 0 && now == MediaEngine::Playing)
            host_.setStatusLabel(QStringLiteral("Buffering %1%").arg(news.buffering));
        else
            host_.setStatusLabel(word + FormatTime(engine_.MediaPosition()));
    } else if (now != MediaEngine::Stopped && now != MediaEngine::NoFile)
        host_.setStatusLabel(word + FormatTime(engine_.MediaPosition()) + QLatin1Char('/')
                             + FormatTime(engine_.MediaDuration()));
    else
        host_.setStatusLabel(word + QStringLiteral("0:00/0:00"));
}

void StatusDisplay::Answered()
{
    // The engine has answered what the tick's move to the next song asked of it, before any click
    // that waited behind the tick is carried out: the label shows that song as the tick would have.
    if (const std::optional<QString> word = std::exchange(movedOnWord_, std::nullopt))
        ShowTimes(*word);
}
