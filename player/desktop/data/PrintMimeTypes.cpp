// Prints the MIME types of the file kinds table, ';' after each, as the desktop entry's MimeType
// line lists them. Run by the build when it configures the desktop files, so that they take their
// types from the same table as the program.
#include "player/common/FileKindTable.h"

#include <cstdio>

int main()
{
    for (const file_kinds::FileKind &kind : file_kinds::kFileKinds)
        std::fwrite(kind.mimeTypes.data(), 1, kind.mimeTypes.size(), stdout);
    return 0;
}
