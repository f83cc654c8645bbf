#include "player/playlist/SelectionOrder.h"

#include <algorithm>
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

template <typename Key>
std::vector<int> ranksOf(const std::vector<Key> &keys)
{
    std::vector<int> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<int> ranks(keys.size());
    int rank = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && keys[size_t(byKey[k - 1])] < keys[size_t(byKey[k])])
            ++rank;
        ranks[size_t(byKey[k])] = rank;
    }
    return ranks;
}

} // namespace

std::vector<int> CaseInsensitiveRanks(const std::vector<QString> &texts)
{
    std::vector<QString> folded;
    folded.reserve(texts.size());
    for (const QString &t : texts)
        folded.push_back(t.toCaseFolded());
    return ranksOf(folded);
}

std::vector<int> CaseInsensitiveRanks(const std::vector<QString> &first, const std::vector<QString> &second)
{
    std::vector<std::pair<QString, QString>> folded;
    folded.reserve(first.size());
    for (size_t k = 0; k < first.size(); ++k)
        folded.emplace_back(first[k].toCaseFolded(), k < second.size() ? second[k].toCaseFolded() : QString());
    return ranksOf(folded);
}
