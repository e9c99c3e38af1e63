/*
 * Orders the image list by name, date or size without moving entries while comparing. sortEntries
 * has selectionOrder work out a permutation of indices and applies it to the list in one step at
 * the end.
 */
#include "thumbs/SortOrder.h"

#include "folders/FolderState.h"
#include "folders/SelectionOrder.h"

#include <cstddef>
#include <string>

namespace {

double dateKey(const ImageEntry& e) {
    double k = 0;
    for (int v : {e.year, e.month, e.day, e.hour, e.minute, e.second})
        k = k * 100 + v;
    return k;
}

unsigned char upperByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

// The name up to its first zero byte, upper-cased A..Z only, compared as bytes; no copies.
bool nameBefore(const std::string& a, const std::string& b) {
    const std::size_t na = a.find('\0'), nb = b.find('\0');
    const std::size_t la = na == std::string::npos ? a.size() : na;
    const std::size_t lb = nb == std::string::npos ? b.size() : nb;
    for (std::size_t i = 0; i < la && i < lb; ++i) {
        const unsigned char ca = upperByte(a[i]), cb = upperByte(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    // When one name begins the other, the shorter comes first; equal names give false both ways,
    // as a strict comparison must.
    return la < lb;
}

} // namespace

void sortEntries(std::vector<ImageEntry>& list, int count, SortKey key, bool ascending) {
    const std::size_t n = count > 0 ? std::size_t(count) : 0;
    std::vector<double> dates;
    if (key == SortKey::Date) {
        // Worked out once for each entry, since the sort compares the same entry many times.
        dates.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            dates[i] = dateKey(list[i]);
    }
    auto less = [&](std::size_t a, std::size_t b) {
        switch (key) {
        case SortKey::Name:
            return nameBefore(list[a].fileName, list[b].fileName);
        case SortKey::Date:
            return dates[a] < dates[b];
        case SortKey::Size:
            return list[a].fileSize < list[b].fileSize;
        }
        return false;
    };
    const std::vector<std::size_t> order =
        ascending ? selectionOrder(n, less)
                  : selectionOrder(n, [&](std::size_t a, std::size_t b) { return less(b, a); });
    applyOrder(list, order); // entries past count stay where they are
}
