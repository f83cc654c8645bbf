// A long listen through the real window and engine on a real sound server: 153 song changes of
// every kind, and what the process and the server hold after the first rounds stays where it was.
// The counts are taken with the player settled on one song (its old pipeline gone), so a count
// that grows from the 54th change to the 153rd is something each change leaves behind.
#include "tests/shell/LongListen.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <iostream>
#include <malloc.h>

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What GStreamer and the server connection may hold on their own terms (a pool's idle thread, a
// descriptor of the loader); one per change would be a hundred.
constexpr int kLeeway = 4;

// What the process holds once the C library has handed back the free pages of its heaps. Each
// thread that allocates may get a heap of its own, and the free memory a heap keeps depends on how
// many pipelines' threads happened to overlap, which a busy machine makes many: without the trim
// the resident size measured how loaded the machine was, not what the listen kept.
longlisten::Holdings heldAfterTrim()
{
    malloc_trim(0);
    return longlisten::holdings();
}

struct Checkpoint
{
    longlisten::Holdings held;
    int streams = 0;
};

// On a machine busy with other work, a few dozen threads of pipelines being taken down were seen
// still there half a minute after the change (49 at one checkpoint, 21 at the next); what a change
// keeps for good never goes, however long the wait, so a long one only spares a loaded machine.
constexpr int kSettleWaitMs = 120000;

TEST(LongListen, DescriptorsThreadsStreamsAndMemoryStayFlatOverManySongChanges)
{
    longlisten::Listen listen(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../../skin/images"));
    ASSERT_TRUE(listen.problem().isEmpty()) << listen.problem().toStdString();

    // Rounds of nine changes: a checkpoint after 6 rounds and after 17.
    auto playUntil = [&](int changes) {
        while (listen.changes() < changes)
            if (!listen.change())
                return false;
        return true;
    };
    auto checkpoint = [&] {
        Checkpoint c;
        c.streams = listen.settledStreams();
        c.held = heldAfterTrim();
        return c;
    };
    ASSERT_TRUE(playUntil(6 * 9)) << listen.problem().toStdString();
    const Checkpoint early = checkpoint();
    ASSERT_TRUE(playUntil(17 * 9)) << listen.problem().toStdString();
    Checkpoint late = checkpoint();
    // Threads of GStreamer's pools and descriptors of a pipeline being taken down go a little
    // after the song changed; what each change keeps never goes.
    gsttest::waitUntil(
        [&] {
            late.held = heldAfterTrim();
            return late.held.fds <= early.held.fds + kLeeway && late.held.threads <= early.held.threads + kLeeway;
        },
        kSettleWaitMs);

    std::cout << "after " << 6 * 9 << " changes: " << early.held.rssKb << " kB resident, " << early.held.fds
              << " descriptors, " << early.held.threads << " threads, " << early.streams << " streams\n"
              << "after " << 17 * 9 << " changes: " << late.held.rssKb << " kB resident, " << late.held.fds
              << " descriptors, " << late.held.threads << " threads, " << late.streams << " streams\n";
    // One song sounds, on one stream.
    EXPECT_EQ(early.streams, 1);
    EXPECT_EQ(late.streams, 1);
    EXPECT_LE(late.held.fds, early.held.fds + kLeeway);
    EXPECT_LE(late.held.threads, early.held.threads + kLeeway);
    // A pipeline kept per change holds its decoder's and sink's buffers, megabytes by the hundred.
    // Sanitizers keep freed memory in quarantine, so there only a wide bound means anything.
    EXPECT_LE(late.held.rssKb, early.held.rssKb + (kSanitized ? 768 * 1024 : 48 * 1024));
    EXPECT_TRUE(listen.messages().isEmpty()) << listen.messages().join(QLatin1Char('\n')).toStdString();
}

} // namespace
