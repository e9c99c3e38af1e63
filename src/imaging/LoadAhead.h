#pragma once
// A JPEG decoded on a thread of its own while the program does other things: the picture the
// program was started with while the windows are made, the image window's next picture while
// the current one is looked at. The load of the same file takes the result, as long as the file
// is as it was when the decode began.
#include "imaging/PixelBuffer.h"
#include "imglib/ImgLib.h"
#include "platform/Dib.h"
#include "platform/FileWatch.h"

#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace imaging {

// A picture decoded ahead: its description and the block that holds its rows.
struct AheadPicture {
    platform::BitmapInfo description{};
    PixelBuffer block{0};
};

class LoadAhead {
public:
    explicit LoadAhead(imglib::Limits limits = {}) : library_(limits) {}
    ~LoadAhead() { wait(); }
    LoadAhead(const LoadAhead&) = delete;
    LoadAhead& operator=(const LoadAhead&) = delete;

    // Whether the file is one the decode ahead takes: a JPEG by its name.
    static bool takes(const std::string& path);

    // Begins decoding the file into `block` (resized as the picture needs), after the decode
    // under way has ended; the block of the decode before is let go. Files it does not take,
    // and pictures of more than maxBytes, are not decoded.
    void start(const std::string& path, PixelBuffer block, std::size_t maxBytes);

    // The picture of the file when it is the one decoded ahead, the decode succeeded and the
    // file has not changed since it began (waits for the decode under way). Any other result
    // stays until the next start.
    std::optional<AheadPicture> take(const std::string& path);

    // The file being decoded or decoded last; empty when none.
    const std::string& path() const { return path_; }

private:
    void wait();

    imglib::Library library_;
    std::thread worker_;
    std::string path_;
    platform::FileStamp stamp_;
    imglib::Status status_ = imglib::ErrOpen;
    AheadPicture picture_;
};

} // namespace imaging
