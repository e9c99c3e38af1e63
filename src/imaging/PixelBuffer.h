#pragma once
// The shared pixel buffer: one zero-filled byte block whose size only BUFFIT changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace imaging {

class PixelBuffer {
public:
    static constexpr std::size_t StandardSize = 16'000'000;

    explicit PixelBuffer(std::size_t bytes = StandardSize) { recreate(bytes); }
    PixelBuffer(PixelBuffer&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Discards the content and makes a zero-filled block of exactly `bytes` bytes. Throws
    // platform::PlatformError (the fatal path of the error handler) when memory runs out.
    void recreate(std::size_t bytes);

    // Trades blocks with another buffer.
    void swap(PixelBuffer& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
    }

    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
};

} // namespace imaging
