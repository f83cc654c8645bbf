#pragma once
// The own-tag reader of MP4 (M4A) files: the item list of moov/udta/meta/ilst, walked box by box
// and bounded as ReadOwnTexts describes. Apart because MP4's boxes share nothing with the Vorbis
// comment that FLAC and Ogg carry; ReadOwnTexts and ReadOwnPicture call it for an MP4 file.
#include "player/tags/OwnTags.h"

namespace owntags {

std::optional<OwnTexts> Mp4Texts(const tags::ByteSource &source);
std::optional<Picture> Mp4Picture(const tags::ByteSource &source);

} // namespace owntags
