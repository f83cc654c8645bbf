/*
 * Decides which key presses count as typing, and carries a typed title into the options record and
 * then the caption.
 */
#include "player/settings/OptionsLogic.h"

namespace options {

bool IsCharacterKey(const QString &text, bool withShortcutModifier)
{
    if (text.isEmpty() || withShortcutModifier)
        return false;
    const QChar first = text.front();
    // Backspace and Enter are control characters, so isPrint() alone would refuse them.
    if (first == QLatin1Char('\b') || first == QLatin1Char('\r') || first == QLatin1Char('\n'))
        return true;
    // Delete arrives as U+007F on some keyboards; it edits the box but is not a character.
    return first.isPrint();
}

QString PreviewCaption(const QString &playerName, const std::optional<CaptionSong> &song)
{
    if (!song)
        return playerName;
    return playerName + QStringLiteral(" - [") + song->title + QLatin1Char('-') + song->artist
           + QStringLiteral("]  ");
}

void TitleTyped(OptionsHost &host, const QString &typedTitle)
{
    // The whole record is fetched and handed back with one field altered, so the other options
    // keep their values.
    PlayerOptions options = host.options();
    options.playerName = typedTitle;
    host.setOptions(options);
    host.setFormTitleAndCaption(PreviewCaption(typedTitle, host.selectedSong()));
}

} // namespace options
