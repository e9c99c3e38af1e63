// The n log n sort of the image list against the plain selection sort it stands for.
#include "folders/FolderState.h"
#include "thumbs/SortOrder.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

double dateOf(const ImageEntry& e) {
    return ((((e.year * 100.0 + e.month) * 100 + e.day) * 100 + e.hour) * 100 + e.minute) * 100 +
           e.second;
}

// Each entry with its key worked out once, so that the quadratic sort stays quick in the test.
struct Keyed {
    ImageEntry entry;
    std::string name;
    double date;
};

// The selection sort as written: m = j on a strictly better key, then entries i and m exchanged.
std::vector<ImageEntry> plainSelectionSort(const std::vector<ImageEntry>& list, SortKey key,
                                           bool ascending) {
    std::vector<Keyed> v;
    for (const ImageEntry& e : list)
        v.push_back({e, upper(e.fileName), dateOf(e)});
    auto less = [key](const Keyed& a, const Keyed& b) {
        switch (key) {
        case SortKey::Name:
            return a.name < b.name;
        case SortKey::Date:
            return a.date < b.date;
        case SortKey::Size:
            return a.entry.fileSize < b.entry.fileSize;
        }
        return false;
    };
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < v.size(); ++j)
            if (ascending ? less(v[j], v[m]) : less(v[m], v[j]))
                m = j;
        std::swap(v[i], v[m]);
    }
    std::vector<ImageEntry> out;
    for (Keyed& k : v)
        out.push_back(std::move(k.entry));
    return out;
}

// Few distinct names (equal after upper-casing, prefixes of each other, bytes above 127), few
// times and sizes, so that every key has long runs of ties; folder tells the entries apart.
std::vector<ImageEntry> randomList(std::mt19937& random, int n) {
    static const std::vector<std::string> names{"a.jpg", "A.jpg", "a.JPG",  "ab.jpg", "AB.jpg",
                                                "a",     "_.png", "~.png",  "é.gif",  "É.gif",
                                                "z.bmp", "Z.bmp", "a.jpgx", "b.jpg",  "B.JPG"};
    std::vector<ImageEntry> list(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ImageEntry& e = list[std::size_t(i)];
        e.folder = std::to_string(i);
        e.fileName = names[random() % names.size()];
        e.fileSize = std::int64_t(random() % 4) * 1000;
        e.year = std::int16_t(2004 + random() % 2);
        e.month = std::int16_t(random() % 2 ? 12 : 1);
        e.day = std::int16_t(random() % 2 ? 31 : 1);
        e.hour = 23;
        e.minute = std::int16_t(random() % 2 ? 59 : 0);
        e.second = std::int16_t(random() % 3);
    }
    return list;
}

std::vector<std::string> identities(const std::vector<ImageEntry>& list) {
    std::vector<std::string> ids;
    for (const ImageEntry& e : list)
        ids.push_back(e.folder);
    return ids;
}

TEST(SortOrder, GivesTheSelectionSortsOrderForEveryKeyAndDirection) {
    std::mt19937 random(16);
    for (int n : {0, 1, 2, 3, 5, 17, 64, 255, 1000, 2000}) {
        for (SortKey key : {SortKey::Name, SortKey::Date, SortKey::Size}) {
            for (bool ascending : {true, false}) {
                const std::vector<ImageEntry> list = randomList(random, n);
                std::vector<ImageEntry> sorted = list;
                sortEntries(sorted, n, key, ascending);
                ASSERT_EQ(identities(sorted), identities(plainSelectionSort(list, key, ascending)))
                    << "n " << n << " key " << int(key) << " ascending " << ascending;
            }
        }
    }
}

TEST(SortOrder, LeavesTheEntriesPastTheCountAlone) {
    std::mt19937 random(3);
    std::vector<ImageEntry> list = randomList(random, 40);
    std::vector<ImageEntry> sorted = list;
    sortEntries(sorted, 25, SortKey::Size, true);
    const std::vector<ImageEntry> head(list.begin(), list.begin() + 25);
    std::vector<std::string> expected = identities(plainSelectionSort(head, SortKey::Size, true));
    for (std::size_t i = 25; i < list.size(); ++i)
        expected.push_back(list[i].folder);
    EXPECT_EQ(identities(sorted), expected);
}

} // namespace
