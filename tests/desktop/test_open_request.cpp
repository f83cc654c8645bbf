// The request one start hands to the running player: what is sent round-trips exactly, and what is
// not exactly of that form is dropped whole, whichever way its bytes arrive.
#include "player/desktop/OpenRequest.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using desktop::EncodeOpenRequest;
using desktop::OpenRequest;
using desktop::OpenRequestReader;
using State = OpenRequestReader::State;

// Feeds all the bytes to a fresh reader in one call. The request is copied out only on Complete,
// so in any other state the caller's object keeps what it held.
State readAll(const QByteArray &bytes, OpenRequest *out = nullptr)
{
    OpenRequestReader reader;
    const State state = reader.feed(bytes);
    if (out && state == State::Complete)
        *out = reader.request();
    return state;
}

TEST(OpenRequest, RoundTripsPathsAndMode)
{
    // Line breaks, non-ASCII letters, a tab and text that resembles a header are all legal inside
    // a path. The payload must therefore be split by its NULs and its byte count, not by lines or
    // spaces.
    const QStringList awkward{"/music/a.mp3", "/music/new\nline.wav", "/música/ß €.mid", "/x/ PLAY 2 9\n",
                              "/tab\there.mpl", "/"};
    for (const bool play : {true, false}) {
        const OpenRequest sent{awkward, play};
        const QByteArray bytes = EncodeOpenRequest(sent);
        ASSERT_FALSE(bytes.isEmpty());
        OpenRequest got;
        EXPECT_EQ(readAll(bytes, &got), State::Complete);
        EXPECT_EQ(got, sent);
    }
}

TEST(OpenRequest, AnEmptyRequestOnlyRaises)
{
    const QByteArray bytes = EncodeOpenRequest(OpenRequest{{}, true});
    // The two numbers are the count of paths and the count of payload bytes, where each path is
    // followed by a NUL: "/a" alone would give 1 and 3.
    EXPECT_EQ(bytes, "QUENLO-OPEN 1 PLAY 0 0\n");
    // Starts with an old path and the other mode, so an empty list afterwards shows that the
    // request was really replaced.
    OpenRequest got{{"/old"}, false};
    EXPECT_EQ(readAll(bytes, &got), State::Complete);
    EXPECT_TRUE(got.paths.isEmpty());
}

TEST(OpenRequest, ArrivesInAnyPieces)
{
    const OpenRequest sent{{"/music/a.mp3", "/music/b.wav"}, false};
    const QByteArray bytes = EncodeOpenRequest(sent);
    OpenRequestReader reader;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const State state = reader.feed(bytes.mid(i, 1));
        // The byte count in the header tells the reader where the request ends, so Complete must
        // come with the last byte and not one earlier.
        EXPECT_EQ(state, i + 1 < bytes.size() ? State::Incomplete : State::Complete) << i;
    }
    // Read the request before feeding more, as the next byte turns the state to Malformed.
    EXPECT_EQ(reader.request(), sent);
    // Anything after a whole request spoils it.
    EXPECT_EQ(reader.feed("x"), State::Malformed);
}

// The encoder reports failure by an empty array, which no valid request can be, since even one
// without paths has its header line. A NUL inside a path would be taken for its end, and the last
// path is 5001 bytes long.
TEST(OpenRequest, RefusesToEncodeWhatCannotBeSent)
{
    EXPECT_TRUE(EncodeOpenRequest({{"relative.mp3"}, true}).isEmpty());
    EXPECT_TRUE(EncodeOpenRequest({{""}, true}).isEmpty());
    EXPECT_TRUE(EncodeOpenRequest({{QString("/a") + QChar(0) + "b"}, true}).isEmpty());
    EXPECT_TRUE(EncodeOpenRequest({{"/" + QString(5000, 'a')}, true}).isEmpty());
}

struct MalformedCase
{
    // Becomes the suffix of the test's name, so it must be unique in the list and made of
    // characters that GoogleTest accepts there.
    const char *name;
    QByteArray bytes;
};

class OpenRequestMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(OpenRequestMalformed, IsDroppedWhole)
{
    const QByteArray &bytes = GetParam().bytes;
    EXPECT_EQ(readAll(bytes), State::Malformed);
    // The same bytes a piece at a time end the same way, never Complete.
    OpenRequestReader reader;
    // Only the state after the last byte is compared, so a reader that turns Malformed early must
    // stay so while the remaining bytes arrive.
    State state = State::Incomplete;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        state = reader.feed(bytes.mid(i, 1));
    EXPECT_EQ(state, State::Malformed);
}

// Every byte of the literal, NULs included.
template <std::size_t N>
QByteArray raw(const char (&text)[N])
{
    // N also counts the NUL the compiler appends, and N - 1 removes just that one: "/a\0" keeps
    // its written NUL and gives 3 bytes. Building the array from the pointer alone would stop at
    // the first NUL.
    return QByteArray(text, N - 1);
}

// Every case must be refused from its own bytes, since nothing tells the reader that the input has
// ended. HugePayload has to fail on its header alone instead of waiting for the payload.
// NoFinalNul does supply its 3 bytes, but the last is "b". In EmptyPath the 4 bytes "/a\0\0" hold
// the promised two paths, the second of them empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRequestMalformed,
    ::testing::Values(
        MalformedCase{"WrongMagic", raw("QUENLO-OPEN 2 PLAY 1 3\n/a\0")},
        MalformedCase{"ShellCommand", raw("sh -c 'rm -rf ~'\n")},
        MalformedCase{"LowerCaseMode", raw("QUENLO-OPEN 1 play 1 3\n/a\0")},
        MalformedCase{"OtherMode", raw("QUENLO-OPEN 1 RUN 1 3\n/a\0")},
        MalformedCase{"LeadingZero", raw("QUENLO-OPEN 1 PLAY 01 3\n/a\0")},
        MalformedCase{"NegativeCount", raw("QUENLO-OPEN 1 PLAY -1 3\n/a\0")},
        MalformedCase{"DoubleSpace", raw("QUENLO-OPEN 1 PLAY  1 3\n/a\0")},
        MalformedCase{"CarriageReturn", raw("QUENLO-OPEN 1 PLAY 1 3\r\n/a\0")},
        MalformedCase{"CountTooHigh", raw("QUENLO-OPEN 1 PLAY 2 3\n/a\0")},
        MalformedCase{"CountTooLow", raw("QUENLO-OPEN 1 PLAY 1 6\n/a\0/b\0")},
        MalformedCase{"PathsWithoutBytes", raw("QUENLO-OPEN 1 PLAY 1 0\n")},
        MalformedCase{"TooManyPaths", raw("QUENLO-OPEN 1 PLAY 40000 3\n/a\0")},
        MalformedCase{"HugePayload", raw("QUENLO-OPEN 1 PLAY 1 999999999\n")},
        MalformedCase{"RelativePath", raw("QUENLO-OPEN 1 PLAY 1 6\na.mp3\0")},
        MalformedCase{"EmptyPath", raw("QUENLO-OPEN 1 PLAY 2 4\n/a\0\0")},
        MalformedCase{"NoFinalNul", raw("QUENLO-OPEN 1 PLAY 1 3\n/ab")},
        MalformedCase{"NotUtf8", raw("QUENLO-OPEN 1 PLAY 1 4\n/\xff\xfe\0")},
        MalformedCase{"TrailingBytes", raw("QUENLO-OPEN 1 PLAY 1 3\n/a\0junk")},
        MalformedCase{"EndlessHeader", QByteArray(100, 'Q')}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

} // namespace
