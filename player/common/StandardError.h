#pragma once
// The one way the program tells something on standard error (a notice about its surroundings, a
// name it leaves out, a message nobody is left to click away), one line at a time.
#include <QString>

namespace common {

// Writes `line` and a line end in one write, so that lines told from several threads never mix,
// and at once: the program may end right after.
void ReportLine(const QString &line);

} // namespace common
