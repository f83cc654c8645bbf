#pragma once
// The options dialog's rules that need no window: which keys count as typed characters, and the
// caption that the title box previews.
#include "player/settings/OptionsHost.h"

#include <QString>

#include <optional>

namespace options {

// True for a key that reaches a text box as a character: a printable character, Backspace or Enter.
// Delete and the arrows carry no character (or a control one), and a key held with Ctrl or Meta is a
// shortcut (select all, copy...), not typing. `text` is what the keyboard event carries.
bool IsCharacterKey(const QString &text, bool withShortcutModifier = false);

// The caption as a song change builds it: "<name> - [<title>-<artist>]  ". Without a song (no row
// selected, an empty playlist) the caption is the player title alone.
QString PreviewCaption(const QString &playerName, const std::optional<CaptionSong> &song);

// What the dialog does after a character key has changed the title box: the typed title becomes
// the player name, and sFormTitle and the caption become the preview.
void TitleTyped(OptionsHost &host, const QString &typedTitle);

} // namespace options
