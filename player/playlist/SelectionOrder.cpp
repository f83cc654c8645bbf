#include "player/playlist/SelectionOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <utility>

std::vector<int> SelectionOrder(const std::vector<int> &keys)
{
    const int n = int(keys.size());
    std::vector<int> at(static_cast<size_t>(n));
    std::iota(at.begin(), at.end(), 0);
    // The positions not yet settled, by (key, position): the first entry is the selection sort's
    // pick for the next position, the smallest key nearest to the front.
    std::set<std::pair<int, int>> open;
    for (int p = 0; p < n; ++p)
        open.emplace(keys[size_t(p)], p);
    for (int i = 0; i < n; ++i) {
        const int m = open.begin()->second;
        open.erase({keys[size_t(at[size_t(i)])], i});
        if (m != i) {
            open.erase({keys[size_t(at[size_t(m)])], m});
            std::swap(at[size_t(i)], at[size_t(m)]);
            open.emplace(keys[size_t(at[size_t(m)])], m);
        }
    }
    return at;
}

namespace {

template <typename Key, typename Less>
std::vector<int> ranksOf(const std::vector<Key> &keys, Less less)
{
    std::vector<int> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return less(keys[size_t(a)], keys[size_t(b)]); });
    std::vector<int> ranks(keys.size());
    int rank = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && less(keys[size_t(byKey[k - 1])], keys[size_t(byKey[k])]))
            ++rank;
        ranks[size_t(byKey[k])] = rank;
    }
    return ranks;
}

// Texts are ordered as the user's locale orders them (an accented letter beside its plain one, not
// after "z"), letter case ignored. The C locale has no collation beyond the characters' codes, and
// Qt's sort keys for it keep letter case; there the case-folded texts are compared instead, without
// the NULs that pad tag fields (which the locale's collation ignores too), so "Band" read from one
// tag sorts with the "Band" of another.
class TextOrder
{
public:
    TextOrder() { collator_.setCaseSensitivity(Qt::CaseInsensitive); }

    bool plain() const { return collator_.locale().language() == QLocale::C; }

    std::vector<QString> folded(const std::vector<QString> &texts) const
    {
        std::vector<QString> keys;
        keys.reserve(texts.size());
        for (const QString &t : texts)
            keys.push_back(t.toCaseFolded().remove(QChar(0)));
        return keys;
    }

    std::vector<QCollatorSortKey> collated(const std::vector<QString> &texts) const
    {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString &t : texts)
            keys.push_back(collator_.sortKey(t));
        return keys;
    }

private:
    QCollator collator_;
};

bool before(const QCollatorSortKey &a, const QCollatorSortKey &b)
{
    return a.compare(b) < 0;
}

} // namespace

std::vector<int> CaseInsensitiveRanks(const std::vector<QString> &texts)
{
    const TextOrder order;
    if (order.plain())
        return ranksOf(order.folded(texts), std::less<QString>());
    return ranksOf(order.collated(texts), before);
}

std::vector<int> CaseInsensitiveRanks(const std::vector<QString> &first, const std::vector<QString> &second)
{
    std::vector<QString> seconds = second;
    seconds.resize(first.size());
    const TextOrder order;
    if (order.plain()) {
        const std::vector<QString> a = order.folded(first), b = order.folded(seconds);
        std::vector<std::pair<QString, QString>> keys;
        keys.reserve(first.size());
        for (size_t k = 0; k < first.size(); ++k)
            keys.emplace_back(a[k], b[k]);
        return ranksOf(keys, std::less<std::pair<QString, QString>>());
    }
    const std::vector<QCollatorSortKey> a = order.collated(first), b = order.collated(seconds);
    // Sort keys have no empty state to pair up, so rows are ranked by index into the two key lists.
    std::vector<size_t> rows(first.size());
    std::iota(rows.begin(), rows.end(), size_t(0));
    return ranksOf(rows, [&](size_t x, size_t y) {
        const int byFirst = a[x].compare(a[y]);
        return byFirst != 0 ? byFirst < 0 : b[x].compare(b[y]) < 0;
    });
}
