#pragma once
// Writing a whole file so that a failure never leaves it half written.
#include "player/common/Outcome.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace common {

// Replaces the file at `path` with `bytes` through a temporary file beside it, renamed over the old
// one only once every byte is written. On any failure (a folder that cannot be written, a full disk,
// a size limit) the old file stays as it was, no temporary file is left, and the failure says why.
// `permissions`, when given, are set on the new file before any of its bytes are written.
Outcome<> WriteFileAtomically(const QString &path, const QByteArray &bytes,
                              std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace common
