#pragma once
// The file types the player opens, as MIME types: MP3, wave and MIDI under every common name, and
// the player's own playlist. The list itself is MimeTypes.txt, so that the desktop entry and the
// media controls name the same types.
#include <QStringList>

QStringList PlayerMimeTypes();
