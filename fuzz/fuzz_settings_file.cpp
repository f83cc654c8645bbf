// The settings file reader on arbitrary file contents: any skin.ini applies some lines and returns
// the first bad one as its failure, never anything worse.
#include "fuzz/FuzzSupport.h"
#include "player/settings/SettingsFile.h"
#include "tests/settings/FakeSettingsHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(kSettingsFileName, data, size);
    FakeSettingsHost host;
    const common::Outcome<> read = LoadINIFile(host, fuzz::privateFolder());
    // A bad line stops the reading: its one message names the reader.
    if (!read && !read.message().endsWith(QLatin1String(" in LoadINIFile")))
        __builtin_trap();
    return 0;
}
