#pragma once
// Large pixel blocks (pictures of many megapixels) backed by huge pages where the kernel offers
// them: the first touch of a 100 MB block then costs a few dozen page faults instead of tens of
// thousands, and so does giving it back.
#include <cstddef>
#include <vector>

namespace platform {

// Asks for huge pages for the whole pages inside [p, p + bytes); small blocks are left alone.
void adviseHugePages(void* p, std::size_t bytes);

// v.reserve(n), with the new storage advised before anything touches it.
template <class T> void reserveLarge(std::vector<T>& v, std::size_t n) {
    v.reserve(n);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace platform
