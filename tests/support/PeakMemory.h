#pragma once
// How much memory a piece of work costs at its peak: it runs in a forked child, whose high-water
// mark of resident memory is reset first (/proc/self/clear_refs), so the figure is the work's own
// and not what the test program held before. Without a sanitizer the child's address space is
// also limited to what it had plus `limit`, so work that would take gigabytes fails at once (an
// allocation throws) instead of taking the machine's memory first.
#include <QString>

#include <functional>
#include <optional>

namespace fixtures {

// The rise of the child's peak resident memory above its resident memory at the start, in bytes;
// nothing when the child did not finish normally (an allocation past the limit, a crash).
std::optional<qint64> PeakGrowthInChild(const std::function<void()> &work, qint64 limit);

} // namespace fixtures
