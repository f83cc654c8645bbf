#pragma once
// What the fuzz targets share. The readers under test take paths, so each input is written to a file
// first: always the same file, in a temporary folder private to the process (under $TMPDIR), made at
// the first call and removed at exit. Nothing is ever written anywhere else.
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The folder, ending in "/".
QString privateFolder();

// Replaces the file `name` in the private folder by exactly the input's bytes and returns its path.
QString writeInput(const QString &name, const uint8_t *data, size_t size);

} // namespace fuzz
