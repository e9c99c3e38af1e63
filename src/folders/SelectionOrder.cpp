#include "folders/SelectionOrder.h"

#include <limits>

namespace {

// A tournament over the places: each leaf holds the rank of the entry standing there (or "none"
// once the place is settled), each inner node the place of the smallest (rank, place) below it.
class Tournament {
public:
    explicit Tournament(const std::vector<std::uint32_t>& rank) : rank_(rank) {
        while (leaves_ < rank.size())
            leaves_ *= 2;
        rank_.resize(leaves_, kNone);
        node_.resize(2 * leaves_);
        for (std::size_t p = 0; p < leaves_; ++p)
            node_[leaves_ + p] = p;
        for (std::size_t v = leaves_ - 1; v >= 1; --v)
            node_[v] = better(node_[2 * v], node_[2 * v + 1]);
    }

    std::size_t smallest() const { return node_[1]; }

    void set(std::size_t place, std::uint32_t rank) {
        rank_[place] = rank;
        for (std::size_t v = (leaves_ + place) / 2; v >= 1; v /= 2)
            node_[v] = better(node_[2 * v], node_[2 * v + 1]);
    }

    std::uint32_t rankAt(std::size_t place) const { return rank_[place]; }

    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

private:
    std::size_t better(std::size_t a, std::size_t b) const {
        return rank_[b] < rank_[a] ? b : a; // a is the lower place: it wins ties
    }

    std::vector<std::uint32_t> rank_;
    std::vector<std::size_t> node_;
    std::size_t leaves_ = 1;
};

} // namespace

std::vector<std::size_t> selectionOrderOfRanks(const std::vector<std::uint32_t>& rank) {
    const std::size_t n = rank.size();
    std::vector<std::size_t> at(n); // at[p]: the entry standing at place p
    std::iota(at.begin(), at.end(), std::size_t(0));
    if (n < 2)
        return at;
    Tournament places(rank);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t m = places.smallest();
        const std::uint32_t displaced = places.rankAt(i);
        std::swap(at[i], at[m]);
        places.set(m, displaced);
        places.set(i, Tournament::kNone);
    }
    return at;
}
