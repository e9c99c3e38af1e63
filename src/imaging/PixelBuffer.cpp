#include "imaging/PixelBuffer.h"

#include "platform/Error.h"
#include "platform/LargeBlocks.h"

#include <cerrno>

namespace imaging {

void PixelBuffer::recreate(std::size_t bytes) {
    data_.reset();
    size_ = 0;
    // calloc leaves large blocks to the kernel's zero pages: only the bytes used cost memory.
    auto* p = static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!p)
        throw platform::PlatformError(platform::ErrUnexpected, ENOMEM,
                                      "Out of memory for the pixel buffer");
    platform::adviseHugePages(p, bytes);
    data_.reset(p);
    size_ = bytes;
}

} // namespace imaging
