// The settings file reader on arbitrary file contents: any skin.ini applies some lines and reports
// the first bad one through the host, never anything worse.
#include "fuzz/FuzzSupport.h"
#include "player/settings/SettingsFile.h"
#include "tests/settings/FakeSettingsHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(kSettingsFileName, data, size);
    FakeSettingsHost host;
    LoadINIFile(host, fuzz::privateFolder());
    // A bad line stops the reading: at most one message per read.
    if (host.messages.size() > 1)
        __builtin_trap();
    return 0;
}
