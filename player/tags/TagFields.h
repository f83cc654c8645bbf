#pragma once
// The six texts that describe a song: what the tag reader holds and what the file-name fallback
// returns. Texts are kept exactly as found (untrimmed); readers trim when they hand them out.
#include <QString>

struct TagFields {
    QString Title;
    QString Artist;
    QString Album;
    QString Comment;
    QString Year;
    QString Genre;
};
