#pragma once
// The order of the image list for the SORT menu.
#include <vector>

struct ImageEntry;

enum class SortKey { Name, Date, Size };

// Sorts entries 0..count-1 as a selection sort with strict comparisons does: names compared
// upper-cased as bytes, dates as one number, sizes; among equal keys the first found in the
// unsorted rest is placed first, and the exchanges may change the order of equal keys.
void sortEntries(std::vector<ImageEntry>& list, int count, SortKey key, bool ascending);
