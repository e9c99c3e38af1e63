#pragma once
// Large pixel blocks (pictures of many megapixels) backed by huge pages where the kernel offers
// them: the first touch of a 100 MB block then costs a few dozen page faults instead of tens of
// thousands, and so does giving it back.
#include <cstddef>
#include <vector>

namespace platform {

// Asks for huge pages for the whole pages inside [p, p + bytes); small blocks are left alone.
void adviseHugePages(void* p, std::size_t bytes);

// From now on every freed block of 4 MB or more goes back to the system at once. By default the
// allocator raises that limit to the largest block freed so far, and the decoders' blocks (a
// progressive JPEG's coefficients are tens of megabytes) then stay with the arenas of the threads
// that freed them: a page of large photos kept hundreds of megabytes it no longer used.
void returnLargeFreedBlocks();

// v.reserve(n), with the new storage advised before anything touches it.
template <class T> void reserveLarge(std::vector<T>& v, std::size_t n) {
    v.reserve(n);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace platform
