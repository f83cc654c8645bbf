// The one line rule of the files the player reads: CR LF and a lone CR end lines; a lone LF ends a
// line only in a file that holds no CR at all.
#include "player/common/TextLines.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    QByteArray bytes;
    QList<QByteArray> lines;
};

TEST(TextLines, OneRuleForEveryFile)
{
    const Case cases[] = {
        {"empty", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"no ending on the last line", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\na\r\n", {"", "", "a"}},
        {"LF inside a name", "/m/two\nlines.mp3\r\n/m/b.wav\r\n", {"/m/two\nlines.mp3", "/m/b.wav"}},
        {"LF at both ends of a name", "\n/a.mp3\n\r\n", {"\n/a.mp3\n"}},
        {"LF then CR", "a\n\rb\n\r", {"a\n", "b\n"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"a single CR far away", "a\nb\nc\r", {"a\nb\nc"}},
        {"no CR: LF ends lines", "a\nb\n", {"a", "b"}},
        {"no CR: empty lines", "\n\na\n", {"", "", "a"}},
        {"no CR, no ending", "a\nb", {"a", "b"}},
        {"NUL kept", QByteArray("a\0b\r\n", 5), {QByteArray("a\0b", 3)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(common::splitLines(c.bytes), c.lines) << c.name;
}

} // namespace
