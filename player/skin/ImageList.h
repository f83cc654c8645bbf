#pragma once
// The skin's picture store: pictures in the order they were added, each with a 1-based index and a
// text key. Readers address pictures by index; the keys are kept for whoever wants to show them.
#include <QPixmap>
#include <QString>
#include <vector>

class ImageList
{
public:
    void clear();
    // Appends a picture; its index is the new count.
    void add(const QString &key, const QPixmap &picture);

    int count() const { return static_cast<int>(entries_.size()); }
    bool has(int index) const { return index >= 1 && index <= count(); }

    // Both throw std::runtime_error for an index that is not in the store.
    const QPixmap &picture(int index) const;
    const QString &key(int index) const;

private:
    struct Entry
    {
        QString key;
        QPixmap picture;
    };
    const Entry &entry(int index) const;

    std::vector<Entry> entries_;
};
