#pragma once
// The order a selection sort leaves, computed in n log n: for each place p from the first, the
// first smallest of the remaining entries (strict comparisons) comes to p and the entry that stood
// at p takes its old place. Entries of equal keys are moved around by those exchanges, so the
// order is not a stable sort's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

// order[p] = the index of the entry that ends at place p, given each entry's key rank (equal keys
// have equal ranks; a lower rank is selected first).
std::vector<std::size_t> selectionOrderOfRanks(const std::vector<std::uint32_t>& rank);

// The same for entries 0..n-1 whose keys `less(a, b)` orders (a strict weak order on indexes).
template <class Less> std::vector<std::size_t> selectionOrder(std::size_t n, Less less) {
    std::vector<std::size_t> byKey(n);
    std::iota(byKey.begin(), byKey.end(), std::size_t(0));
    std::sort(byKey.begin(), byKey.end(), less);
    std::vector<std::uint32_t> rank(n);
    for (std::size_t k = 1; k < n; ++k)
        rank[byKey[k]] = rank[byKey[k - 1]] + (less(byKey[k - 1], byKey[k]) ? 1 : 0);
    return selectionOrderOfRanks(rank);
}

// Rearranges the first order.size() items in place: item p becomes the former item order[p].
template <class T> void applyOrder(std::vector<T>& items, const std::vector<std::size_t>& order) {
    std::vector<bool> done(order.size());
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (done[start])
            continue;
        T held = std::move(items[start]);
        std::size_t p = start;
        while (order[p] != start) {
            items[p] = std::move(items[order[p]]);
            done[p] = true;
            p = order[p];
        }
        items[p] = std::move(held);
        done[p] = true;
    }
}
