/*
 * Keeps the pictures in a vector and maps 1-based indices onto it.
 */
#include "player/skin/ImageList.h"

#include <stdexcept>

void ImageList::clear()
{
    entries_.clear();
}

void ImageList::add(const QString &key, const QPixmap &picture)
{
    entries_.push_back({key, picture});
}

const ImageList::Entry &ImageList::entry(int index) const
{
    // Must precede the subtraction: index 0 would wrap to a huge position. Index 1 reads
    // entries_[0].
    if (!has(index))
        throw std::runtime_error("Element not found: picture " + std::to_string(index));
    return entries_[static_cast<std::size_t>(index - 1)];
}

const QPixmap &ImageList::picture(int index) const
{
    return entry(index).picture;
}

const QString &ImageList::key(int index) const
{
    return entry(index).key;
}
