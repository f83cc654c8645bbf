#pragma once
// What one start of the player hands to the one already running: the paths to add, in order, and
// whether the first added song plays. On the wire it is one header line and the paths, each ended
// by a NUL (which no path can hold):
//
//   QUENLO-OPEN 1 PLAY 2 27\n/music/a.mp3\0/music/b.mid\0
//
// (the mode PLAY or ENQUEUE, the number of paths and the number of bytes after the header). The
// reader is strict, because anything may connect to the socket: a request that does not have
// exactly this form, carries a path that is not absolute, is too long, or does not decode to the
// same bytes it came from is malformed and dropped whole. A path stays a path: nothing in it is
// ever run or interpreted.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace desktop {

struct OpenRequest
{
    QStringList paths;  // absolute; none means "only raise the window"
    bool play = true;   // play the first added song (false: -e, only add)

    bool operator==(const OpenRequest &) const = default;
};

// The bytes of the request; empty when a path cannot be sent (relative, empty, holding a NUL, or
// past the limits below).
QByteArray EncodeOpenRequest(const OpenRequest &request);

// The reply a running player sends once it has taken a request.
inline constexpr char kOpenAccepted[] = "OK\n";

// Collects the bytes of one request as they arrive.
class OpenRequestReader
{
public:
    enum class State { Incomplete, Complete, Malformed };

    static constexpr int kMaxPaths = 32767;            // as many songs as a playlist holds
    static constexpr qsizetype kMaxPathBytes = 4096;   // the system's longest path
    static constexpr qsizetype kMaxHeaderBytes = 64;
    static constexpr qsizetype kMaxPayloadBytes = 16 * 1024 * 1024;

    // Adds bytes; once Complete or Malformed, the state stays and further bytes make a complete
    // request malformed (a peer sends one request and waits).
    State feed(const QByteArray &bytes);
    State state() const { return state_; }
    // The request, once Complete.
    const OpenRequest &request() const { return request_; }

private:
    State parseHeader(qsizetype end);
    State parsePayload();

    State state_ = State::Incomplete;
    QByteArray buffer_;
    bool headerDone_ = false;
    qsizetype expectedPaths_ = 0;
    qsizetype expectedBytes_ = 0;
    OpenRequest request_;
};

} // namespace desktop
