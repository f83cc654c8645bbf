#pragma once
// A file-size limit (ulimit -f) ends a process with SIGXFSZ the moment one of its writes goes past
// the limit: half way through a tag, a settings file or a playlist. With the signal ignored the write
// fails with EFBIG instead, and every checked write reports it and keeps or restores the old file.

namespace common {

// Ignores SIGXFSZ for the whole process. Called first thing in main(), before any thread starts.
void IgnoreFileSizeSignal();

} // namespace common
