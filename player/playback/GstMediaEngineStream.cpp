// The engine's internet radio: a station is opened, played, stopped and reconnected here. Apart from
// files because none of it may wait: a file prerolls (bounded) before it counts as open, but a
// station's server may answer late, slowly or never, so the engine's thread only brings the
// pipeline up and acts on what its bus says (tags, buffering, errors, the end), and on a place that
// stands still for too long. Everything a station sends is bounded before it gets here: the HTTP
// source's timeout, playbin's queue, icydemux's metadata blocks; its texts are tidied here.
#include "player/playback/GstMediaEngine.h"

#include "player/common/FileKinds.h"
#include "player/common/LocalPath.h"
#include "player/common/TextBound.h"
#include "player/playback/MediaPipeline.h"
#include "player/playback/Mp3LengthScan.h"
#include "player/playback/StationProbe.h"

#include <algorithm>

namespace {

// How long a read of the station may wait for its server (the HTTP source's timeout), seconds.
constexpr int kReadTimeoutSeconds = 10;
// Reconnects after the stream broke while playing, each after a pause twice the one before.
constexpr int kReconnectTries = 3;
// The place must have moved on by this much to count as sound coming.
constexpr double kPlaceMoves = 0.05;
// How long the look for why a station could not be reached may take.
constexpr int kProbeTimeoutMs = 10000;

// A text a station sent, as the player shows it: the network's bytes (icydemux has made UTF-8 of
// them, guessing an encoding where they were not UTF-8) without control characters, which a label
// or the desktop's bus would choke on, blanks around it dropped, and no longer than any title.
QString tidied(const gchar *text)
{
    QString out = QString::fromUtf8(text);
    out.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control; });
    return common::boundedText(out.trimmed());
}

// The first string of a tag in a list, tidied; nothing when the list has none.
std::optional<QString> tagText(const GstTagList *tags, const char *tag)
{
    gchar *value = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &value) || !value)
        return std::nullopt;
    QString text = tidied(value);
    g_free(value);
    return text;
}

// Why the station's stream broke, from the error the pipeline posted. An HTTP status is told with
// its number; *unexplained is set for the bare "stream stopped" the HTTP source gives for a
// connection that never came about, whose reason is to be found out (StationProbe).
QString streamErrorText(GstMessage *message, bool *unexplained)
{
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const GstStructure *details = nullptr;
    gst_message_parse_error_details(message, &details);
    guint status = 0;
    const bool http = details && gst_structure_get_uint(details, "http-status-code", &status) && status > 0;
    const QString text = error && error->message ? tidied(error->message) : QString();
    *unexplained = !http && error && error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_FAILED;
    if (error)
        g_error_free(error);
    if (http && status >= 300 && status < 400)
        return QStringLiteral("The station's address leads on too often, or to one that is not http or https "
                              "(HTTP %1 %2).").arg(status).arg(text);
    if (http)
        return QStringLiteral("The station answered HTTP %1 %2.").arg(status).arg(text);
    return text.isEmpty() ? QStringLiteral("The station's stream broke.") : text;
}

} // namespace

void GstMediaEngine::setStreamPatience(std::chrono::milliseconds stall, std::chrono::milliseconds firstPause)
{
    streamStall_ = stall;
    reconnectPause_ = firstPause;
}

bool GstMediaEngine::openStream(const QString &url)
{
    // The address is read again as an address from outside: a line of a saved list may hold
    // anything, and only a plain http or https address reaches the network library.
    const common::LocalPath address = common::ReadLocalPath(url, {}, {.plainPaths = false, .fileUris = false, .streams = true});
    if (!address.ok())
        return fail(QStringLiteral("Not a station's address (http:// or https://)."));
    song_.stream = true;
    song_.streamUrl = address.path.toLatin1(); // fully encoded: plain ASCII
    song_.duration = 0.0;
    return buildStreamPipeline() || fail(QStringLiteral("The station cannot be played: the media library lacks a part."));
}

bool GstMediaEngine::buildStreamPipeline()
{
    if (!buildPipeline(false))
        return false;
    pipeline_->setStreamUri(song_.streamUrl, kReadTimeoutSeconds);
    return true;
}

void GstMediaEngine::playStream()
{
    const bool fresh = state_ == Stopped || !pipeline_;
    if (!pipeline_ && !buildStreamPipeline()) {
        error_ = QStringLiteral("The station cannot be played: the media library lacks a part.");
        song_ = Song{};
        setState(NoFile);
        return;
    }
    StreamNews news = song_.news;
    if (fresh) {
        // A fresh start: the buffer fills before the sound starts.
        song_.probing = false;
        song_.streamHeard = false;
        song_.streamPlace = 0.0;
        song_.bufferPaused = false;
        news.buffering = 0;
    }
    song_.streamMoved = std::chrono::steady_clock::now();
    if (!song_.bufferPaused && !pipeline_->setState(GST_STATE_PLAYING)) {
        streamBroke(QStringLiteral("The station could not be played."));
        return;
    }
    setState(Playing);
    setNews(news);
}

void GstMediaEngine::stopStream()
{
    // The connection goes (a station's stream cannot wait where it stopped); the pipeline is handed
    // to the teardown workers, so a server that hangs holds nobody. Play connects afresh.
    reconnectTimer_.stop();
    if (pipeline_) {
        pipeline_->letGo();
        dropPipeline();
    }
    song_.streamBase = 0.0;
    song_.streamPlace = 0.0;
    song_.reconnects = 0;
    song_.probing = false;
    song_.bufferPaused = false;
    StreamNews news = song_.news;
    news.buffering = -1;
    news.notice.clear();
    setNews(news);
    setState(Stopped);
}

double GstMediaEngine::streamPosition() const
{
    if (state_ == NoFile)
        return 0.0;
    double place = song_.streamPlace;
    if (pipeline_ && state_ == Playing)
        place = std::max(place, pipeline_->position().value_or(place));
    return song_.streamBase + place;
}

void GstMediaEngine::sampleStream()
{
    if (state_ != Playing)
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::optional<double> place = pipeline_ ? pipeline_->position() : std::nullopt;
    if (place && *place >= song_.streamPlace + kPlaceMoves) {
        song_.streamPlace = *place;
        song_.streamMoved = now;
        if (!song_.streamHeard) {
            // Sound comes: a reconnect under way is over, and the tries start afresh.
            song_.streamHeard = true;
            song_.reconnects = 0;
            StreamNews news = song_.news;
            news.notice.clear();
            setNews(news);
        }
        return;
    }
    if (pipeline_ && now - song_.streamMoved > streamStall_)
        streamBroke(song_.streamHeard ? QStringLiteral("The station stopped sending.")
                                      : QStringLiteral("The station sends too little to play."));
}

bool GstMediaEngine::handleStreamMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_TAG: {
        GstTagList *tags = nullptr;
        gst_message_parse_tag(message, &tags);
        StreamNews news = song_.news;
        // icy-name comes as the organization; an ICY StreamTitle as the title ("Artist - Title"
        // as a rule, told apart by whoever shows it); an Ogg stream's song as title and artist.
        if (const auto station = tagText(tags, GST_TAG_ORGANIZATION); station && !station->isEmpty())
            news.station = *station;
        if (const auto title = tagText(tags, GST_TAG_TITLE)) {
            news.title = *title;
            news.artist = tagText(tags, GST_TAG_ARTIST).value_or(QString());
        } else if (const auto artist = tagText(tags, GST_TAG_ARTIST)) {
            news.artist = *artist;
        }
        gst_tag_list_unref(tags);
        setNews(news);
        return true;
    }
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        StreamNews news = song_.news;
        // The sound waits while the buffer fills (playbin's queue says how full it is), and goes on
        // once it is full; a pause of the user's own stays a pause.
        // A buffer that fills is a stream that comes, though its place stands still meanwhile.
        if (percent != song_.news.buffering)
            song_.streamMoved = std::chrono::steady_clock::now();
        if (percent < 100) {
            news.buffering = std::max(percent, 0);
            if (state_ == Playing && !song_.bufferPaused) {
                song_.bufferPaused = true;
                pipeline_->setState(GST_STATE_PAUSED);
            }
        } else {
            news.buffering = -1;
            if (song_.bufferPaused) {
                song_.bufferPaused = false;
                if (state_ == Playing)
                    pipeline_->setState(GST_STATE_PLAYING);
            }
        }
        setNews(news);
        return true;
    }
    case GST_MESSAGE_ERROR: {
        if (state_ == NoFile)
            return true;
        bool unexplained = false;
        const QString reason = streamErrorText(message, &unexplained);
        streamBroke(reason, unexplained);
        return true;
    }
    case GST_MESSAGE_EOS:
        if (state_ == NoFile)
            return true;
        streamBroke(QStringLiteral("The station stopped sending."));
        return true;
    default:
        return false;
    }
}

void GstMediaEngine::streamBroke(const QString &reason, bool unexplained)
{
    if (pipeline_) {
        pipeline_->letGo();
        dropPipeline();
    }
    song_.streamBase += song_.streamPlace;
    song_.streamPlace = 0.0;
    song_.bufferPaused = false;
    if (state_ == Paused) {
        // A server lets a listener go who does not read: the pause goes on, and Play connects afresh.
        reconnectTimer_.stop();
        return;
    }
    // A station that never sounded (refused, unknown, missing, a certificate that does not hold)
    // is not tried again: it is marked as a file that would not open is, and the player goes on.
    const bool retry = (song_.streamHeard || song_.reconnects > 0) && song_.reconnects < kReconnectTries
                       && state_ == Playing;
    song_.streamHeard = false;
    if (!retry && unexplained && song_.reconnects == 0 && state_ == Playing) {
        // The network library kept the reason to itself: it is looked for beside the engine, which
        // answers everything meanwhile; the station counts as broken once the reason is known.
        song_.probing = true;
        ProbeStation(QUrl(QString::fromLatin1(song_.streamUrl)), this, kProbeTimeoutMs,
                     [this, open = opens_](const QString &why) {
                         if (open != opens_ || !song_.probing || state_ != Playing)
                             return;
                         error_ = why;
                         song_ = Song{};
                         setState(NoFile);
                     });
        return;
    }
    if (!retry) {
        reconnectTimer_.stop();
        error_ = song_.reconnects > 0
                     ? QStringLiteral("%1 (no answer after %2 reconnects)").arg(reason).arg(song_.reconnects)
                     : reason;
        song_ = Song{};
        setState(NoFile);
        return;
    }
    const auto pause = reconnectPause_ * (1 << song_.reconnects);
    ++song_.reconnects;
    StreamNews news = song_.news;
    news.buffering = -1;
    news.notice = QStringLiteral("Reconnecting %1 of %2").arg(song_.reconnects).arg(kReconnectTries);
    setNews(news);
    reconnectTimer_.setSingleShot(true);
    reconnectTimer_.start(pause);
}

void GstMediaEngine::reconnectStream()
{
    if (!song_.stream || state_ != Playing || pipeline_)
        return;
    if (!buildStreamPipeline()) {
        streamBroke(QStringLiteral("The station cannot be played: the media library lacks a part."));
        return;
    }
    song_.streamMoved = std::chrono::steady_clock::now();
    StreamNews news = song_.news;
    news.buffering = 0;
    setNews(news);
    if (!pipeline_->setState(GST_STATE_PLAYING))
        streamBroke(QStringLiteral("The station could not be played."));
}

void GstMediaEngine::setNews(const StreamNews &news)
{
    if (news == song_.news)
        return;
    song_.news = news;
    Q_EMIT MediaStreamChanged();
}
