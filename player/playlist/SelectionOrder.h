#pragma once
// The playlist's sorts are defined as a selection sort: for each position i in turn, the first
// song from i onwards with the smallest key is swapped into position i. That is not a stable sort
// (a swap can carry a song past others with the same key), and users' playlists depend on exactly
// where equal keys end, so the result must be the selection sort's own. Run literally it costs
// O(N^2) comparisons; these functions give the same order in O(N log N) from keys that are
// computed once.
#include <QString>

#include <vector>

// keys[k] is the rank of element k: equal ranks for equal keys, smaller ranks sort first. Returns
// the order the selection sort leaves: position i holds element result[i].
std::vector<int> SelectionOrder(const std::vector<int> &keys);

// Ranks for texts in the order of the user's locale, without regard to letter case (texts that differ
// only in case are equal). Each text gets its key once; no comparison computes anything.
std::vector<int> CaseInsensitiveRanks(const std::vector<QString> &texts);

// Ranks for pairs compared by the first text, then, among equal first texts, by the second; both
// without regard to case.
std::vector<int> CaseInsensitiveRanks(const std::vector<QString> &first, const std::vector<QString> &second);
