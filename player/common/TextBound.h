#pragma once
// The most of a song's text (title, artist, album) that is kept, drawn or sent to the desktop. The
// texts come from files anyone may have made: a tag can join thousands of fields into millions of
// characters, and a window asked to draw that much (or a bus asked to carry it) stalls or breaks
// its connection to the display. No real title comes near this.
#include <QString>

namespace common {

inline constexpr qsizetype MaxTextChars = 1024;

// The text's first MaxTextChars characters (fewer by one where the cut would split a surrogate
// pair); a shorter text as it is.
inline QString boundedText(QString text)
{
    if (text.size() <= MaxTextChars)
        return text;
    qsizetype cut = MaxTextChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    return text;
}

} // namespace common
