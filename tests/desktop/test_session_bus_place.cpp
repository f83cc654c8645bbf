// Where the player looks for the session bus when the environment names none: the runtime
// folder's bus, written as a D-Bus address; an address the environment names is kept.
#include "player/desktop/SessionBusPlace.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionBusPlace, NamesTheRuntimeFoldersBusOnlyWhenTheEnvironmentNamesNone)
{
    struct Case
    {
        const char *named;
        const char *runtime;
        QByteArray address;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000", {}},
        {"", "/run/user/1000", "unix:path=/run/user/1000/bus"},
        {"", "/run/user/1000/", "unix:path=/run/user/1000/bus"},
        {"", "", "unix:path=/run/user/1234/bus"},
        {"", "relative/run", "unix:path=/run/user/1234/bus"},
        {"", "/tmp/a b;c=d,e", "unix:path=/tmp/a%20b%3bc%3dd%2ce/bus"},
        {"", "/tmp/\xc3\xa9t\xc3\xa9", "unix:path=/tmp/%c3%a9t%c3%a9/bus"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktop::SessionBusWhenUnnamed(c.named, c.runtime, 1234), c.address) << c.named << " | " << c.runtime;
}

} // namespace
