/*
 * Turns a request into bytes and back, with one path check shared by both directions. Encoding
 * builds the payload first, because the header states its size. Reading works on chunks split
 * anywhere: feed() gathers bytes, parseHeader() runs at the first newline and strips the header,
 * and parsePayload() runs once the buffer holds exactly the announced number of bytes.
 */
#include "player/desktop/OpenRequest.h"
#include "player/common/FileKinds.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

namespace desktop {
namespace {

const QByteArray kMagic = QByteArrayLiteral("QUENLO-OPEN 1");

// A path as the reader accepts it: absolute (or a station's address), not too long, and its bytes
// what the text encodes to.
bool acceptablePath(const QByteArray &bytes)
{
    // The emptiness test comes first because front() needs a byte. The round trip refuses bytes
    // that the file name encoding cannot reproduce, as the decoded text would name another file.
    return !bytes.isEmpty() && bytes.size() <= OpenRequestReader::kMaxPathBytes
           && (bytes.front() == '/' || file_kinds::IsStreamUrl(QString::fromLatin1(bytes)))
           && !bytes.contains('\0') && QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

} // namespace

QByteArray EncodeOpenRequest(const OpenRequest &request)
{
    if (request.paths.size() > OpenRequestReader::kMaxPaths)
        return {};
    QByteArray payload;
    for (const QString &path : request.paths) {
        const QByteArray bytes = QFile::encodeName(path);
        if (path.contains(QChar(0)) || !acceptablePath(bytes))
            return {};
        payload += bytes;
        payload += '\0';
    }
    if (payload.size() > OpenRequestReader::kMaxPayloadBytes)
        return {};
    // With play set, the paths /a and /b give "QUENLO-OPEN 1 PLAY 2 6", a newline and six bytes:
    // two for each path and one for each NUL.
    return kMagic + (request.play ? " PLAY " : " ENQUEUE ") + QByteArray::number(request.paths.size()) + ' '
           + QByteArray::number(payload.size()) + '\n' + payload;
}

OpenRequestReader::State OpenRequestReader::feed(const QByteArray &bytes)
{
    if (state_ != State::Incomplete) {
        if (!bytes.isEmpty())
            state_ = State::Malformed;
        return state_;
    }
    buffer_ += bytes;
    if (!headerDone_) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            // Without this limit a peer that never sends a newline could grow the buffer without
            // end.
            if (buffer_.size() > kMaxHeaderBytes)
                state_ = State::Malformed;
            return state_;
        }
        state_ = parseHeader(end);
        if (state_ == State::Malformed)
            return state_;
    }
    // A good header falls through to here, so a payload from the same chunk is handled at once and
    // "0 0" completes without one.
    if (buffer_.size() > expectedBytes_)
        state_ = State::Malformed;
    else if (buffer_.size() == expectedBytes_)
        state_ = parsePayload();
    return state_;
}

OpenRequestReader::State OpenRequestReader::parseHeader(qsizetype end)
{
    if (end > kMaxHeaderBytes)
        return State::Malformed;
    // Exactly one spelling: no signs, no leading zeros, single spaces, nothing after the byte count.
    static const QRegularExpression form(QStringLiteral(
        "^QUENLO-OPEN 1 (PLAY|ENQUEUE) (0|[1-9][0-9]{0,4}) (0|[1-9][0-9]{0,8})$"));
    const auto match = form.match(QString::fromLatin1(buffer_.left(end)));
    if (!match.hasMatch())
        return State::Malformed;
    request_.play = match.captured(1) == QLatin1String("PLAY");
    // The pattern allows at most five and nine digits, so neither number can overflow; 99999 paths
    // match it but fail the limit below.
    expectedPaths_ = match.captured(2).toLongLong();
    expectedBytes_ = match.captured(3).toLongLong();
    if (expectedPaths_ > kMaxPaths || expectedBytes_ > kMaxPayloadBytes || (expectedPaths_ == 0) != (expectedBytes_ == 0))
        return State::Malformed;
    buffer_.remove(0, end + 1);
    headerDone_ = true;
    return State::Incomplete;
}

OpenRequestReader::State OpenRequestReader::parsePayload()
{
    if (expectedBytes_ == 0)
        return State::Complete;
    if (!buffer_.endsWith('\0'))
        return State::Malformed;
    // Dropping the last NUL keeps split() from adding an empty field at the end.
    const QList<QByteArray> fields = buffer_.left(buffer_.size() - 1).split('\0');
    if (fields.size() != expectedPaths_)
        return State::Malformed;
    QStringList paths;
    paths.reserve(fields.size());
    for (const QByteArray &field : fields) {
        if (!acceptablePath(field))
            return State::Malformed;
        paths.append(QFile::decodeName(field));
    }
    request_.paths = std::move(paths);
    buffer_.clear();
    return State::Complete;
}

} // namespace desktop
