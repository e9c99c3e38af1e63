// The handle table and the library's calls.
#include "imglib/Codecs.h"
#include "imglib/ImgLib.h"
#include "platform/Files.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>

namespace imglib {

using detail::PackedDib;

// The state behind the library's calls. The mutex guards table and next, and is held for lookups
// and changes alone: decoding, reducing and encoding run outside it, on pictures kept alive by a
// shared_ptr, so long work on one picture does not block calls for another.
struct Library::Impl {
    Limits limits;
    mutable std::mutex mutex;
    std::unordered_map<Handle, std::shared_ptr<PackedDib>> table;
    Handle next = 1;

    // A new handle: never 0, never a failure value, never one that is live.
    Handle add(std::shared_ptr<PackedDib> dib) {
        std::lock_guard lock(mutex);
        Handle h = next;
        while (isFailure(h) || table.contains(h))
            ++h;
        next = h + 1;
        table.emplace(h, std::move(dib));
        return h;
    }

    std::shared_ptr<PackedDib> find(Handle h) const {
        std::lock_guard lock(mutex);
        const auto it = table.find(h);
        return it == table.end() ? nullptr : it->second;
    }

    // Runs a decoder on a new picture and enters it in the table only when the status is zero, so
    // a failed decode leaves no handle behind. The failure status is itself returned as the
    // handle; add passes over such values, which keeps the two apart.
    Handle decode(const std::function<Status(PackedDib&)>& decoder) {
        try {
            auto dib = std::make_shared<PackedDib>();
            if (Status s = decoder(*dib))
                return detail::stopAsked() ? ErrTooLarge : s; // stopped: no judgement of the file
            return add(std::move(dib));
        } catch (const std::bad_alloc&) {
            return ErrTooLarge;
        }
    }

    Status write(const std::string& fileName, Handle h,
                 const std::function<Status(const PackedDib&, detail::Bytes&)>& encoder) {
        // Holding the picture here keeps it alive through the encoding, even if another thread
        // deletes the handle or swaps in a reduced picture.
        const std::shared_ptr<PackedDib> dib = find(h);
        if (!dib)
            return ErrUnsupported;
        detail::Bytes bytes;
        try {
            if (Status s = encoder(*dib, bytes))
                return s;
        } catch (const std::bad_alloc&) {
            return ErrTooLarge;
        }
        // The encoding is complete in memory by now, so a failed one never touches the named file.
        platform::writeFileAtomic(fileName, bytes);
        return 0;
    }
};

namespace {

enum class Kind { Unknown, Jpeg, Png, Gif, Bmp };

// The format by the file's first bytes; ErrOpen when it cannot be read.
Status sniff(const std::string& fileName, Kind& kind) {
    detail::InputFile in(fileName);
    if (!in.file())
        return ErrOpen;
    unsigned char b[8] = {};
    // The count read is checked along with each signature, so a file shorter than eight bytes can
    // still be recognised: one holding just "BM" counts as Bmp.
    const std::size_t n = std::fread(b, 1, sizeof b, in.file());
    static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        kind = Kind::Jpeg;
    else if (n == 8 && std::memcmp(b, png, 8) == 0)
        kind = Kind::Png;
    else if (n >= 4 && std::memcmp(b, "GIF8", 4) == 0)
        kind = Kind::Gif;
    else if (n >= 2 && b[0] == 'B' && b[1] == 'M')
        kind = Kind::Bmp;
    else
        kind = Kind::Unknown;
    return 0;
}

} // namespace

namespace {

// The StopWhen in force on this thread, or null. A decode on another thread does not see it.
thread_local StopWhen* threadStop = nullptr;

} // namespace

// Registers this object for the current thread, so it must be destroyed on the same thread. The
// slot holds one object at a time, and the destructor sets it back to null, not to an earlier one.
StopWhen::StopWhen(std::function<bool()> stop) : stop_(std::move(stop)) {
    threadStop = this;
}

StopWhen::~StopWhen() {
    threadStop = nullptr;
}

// The answer is latched: once stop_ has returned true it is not called again, so the check made
// after a decoder gives up still sees the stop that ended it. With an empty function the answer
// stays false.
bool StopWhen::asked() {
    stopped_ = stopped_ || (stop_ && stop_());
    return stopped_;
}

bool detail::stopAsked() {
    return threadStop != nullptr && threadStop->asked();
}

bool stopAsked() {
    return detail::stopAsked();
}

Library::Library(Limits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
}

Library::~Library() = default;

Handle Library::JPGtoDIB(const std::string& fileName) {
    return JPGtoDIBScaled(fileName, 0, 0);
}

Handle Library::JPGtoDIBScaled(const std::string& fileName, int minWidth, int minHeight) {
    return impl_->decode([&](PackedDib& dib) {
        return detail::decodeJpeg(fileName, impl_->limits, minWidth, minHeight, dib);
    });
}

// Decodes into the caller's place, without a PackedDib or a handle, so it cannot go through
// Impl::decode and repeats its mapping of stops and exhausted memory to ErrTooLarge. The status is
// tested first: a decode that succeeded stands, whatever the stop function would say by then.
Status Library::JPGtoBlock(const std::string& fileName, const PixelPlace& place,
                           platform::BitmapInfo& description) {
    try {
        const Status s = detail::decodeJpegInto(fileName, impl_->limits, place, description);
        return s != 0 && detail::stopAsked() ? ErrTooLarge : s;
    } catch (const std::bad_alloc&) {
        return ErrTooLarge;
    }
}

Handle Library::PNGtoDIB(const std::string& fileName) {
    return impl_->decode(
        [&](PackedDib& dib) { return detail::decodePng(fileName, impl_->limits, dib); });
}

Handle Library::GIFtoDIB(const std::string& fileName) {
    return impl_->decode(
        [&](PackedDib& dib) { return detail::decodeGif(fileName, impl_->limits, dib); });
}

Handle Library::BMPtoDIB(const std::string& fileName) {
    return impl_->decode(
        [&](PackedDib& dib) { return detail::decodeBmp(fileName, impl_->limits, dib); });
}

// Picks the decoder by the file's content, not by its name. The file is opened once to sniff it
// and then handed on by name; a failure to sniff comes back in place of a handle.
Handle Library::ToDIB(const std::string& fileName) {
    Kind kind = Kind::Unknown;
    if (Status s = sniff(fileName, kind))
        return s;
    switch (kind) {
    case Kind::Jpeg:
        return JPGtoDIB(fileName);
    case Kind::Png:
        return PNGtoDIB(fileName);
    case Kind::Gif:
        return GIFtoDIB(fileName);
    case Kind::Bmp:
        return BMPtoDIB(fileName);
    case Kind::Unknown:
        break;
    }
    return ErrBadData;
}

// decoderBytes may be null. It is zeroed first because only the JPEG branch passes it on, so the
// other formats, and files that are not recognised, report 0. The minimum sizes likewise matter
// for JPEG alone.
Status Library::headerOf(const std::string& fileName, platform::BitmapInfo& out,
                         std::size_t* decoderBytes, int minWidth, int minHeight) {
    if (decoderBytes)
        *decoderBytes = 0;
    Kind kind = Kind::Unknown;
    if (Status s = sniff(fileName, kind))
        return s;
    switch (kind) {
    case Kind::Jpeg:
        return detail::jpegHeader(fileName, out, decoderBytes, minWidth, minHeight);
    case Kind::Png:
        return detail::pngHeader(fileName, out);
    case Kind::Gif:
        return detail::gifHeader(fileName, out);
    case Kind::Bmp:
        return detail::bmpHeader(fileName, out);
    case Kind::Unknown:
        break;
    }
    return ErrBadData;
}

// The pointers lead into the library's own picture, and the local shared_ptr ends with the call.
// They hold only while the table keeps that picture: DeleteDIB, or a successful DIBto8Bit on the
// same handle, can free it.
Status Library::MapDIB(Handle h, void*& info, void*& unused1, void*& bits, void*& unused2) {
    unused1 = nullptr;
    unused2 = nullptr;
    const std::shared_ptr<PackedDib> dib = impl_->find(h);
    info = dib ? dib->data() : nullptr;
    bits = dib ? dib->bits() : nullptr;
    return dib ? 0 : ErrUnsupported;
}

// Reduces into a new picture without the lock, then swaps it in under the same handle. On failure
// the handle keeps the picture it had.
Status Library::DIBto8Bit(Handle h, int, int) {
    const std::shared_ptr<PackedDib> dib = impl_->find(h);
    if (!dib)
        return ErrUnsupported;
    try {
        auto reduced = std::make_shared<PackedDib>();
        if (Status s = detail::reduceTo8Bit(*dib, impl_->limits, *reduced))
            return s;
        std::lock_guard lock(impl_->mutex);
        const auto it = impl_->table.find(h);
        // The handle may have been deleted, or given another picture, while the reduction ran
        // unlocked; the result is then dropped. Comparing addresses is enough, since dib still
        // holds the old picture and its address cannot have been reused.
        if (it == impl_->table.end() || it->second != dib)
            return ErrUnsupported;
        it->second = std::move(reduced);
        return 0;
    } catch (const std::bad_alloc&) {
        return ErrTooLarge;
    }
}

Status Library::DIBtoJPG(const std::string& fileName, Handle h, int quality, int progressive) {
    return impl_->write(fileName, h, [&](const PackedDib& dib, detail::Bytes& out) {
        return detail::encodeJpeg(dib, quality, progressive != 0, out);
    });
}

Status Library::DIBtoPNG(const std::string& fileName, Handle h, int interlace) {
    return impl_->write(fileName, h, [&](const PackedDib& dib, detail::Bytes& out) {
        return detail::encodePng(dib, interlace != 0, out);
    });
}

Status Library::DIBtoGIF(const std::string& fileName, Handle h, int interlace) {
    return impl_->write(fileName, h, [&](const PackedDib& dib, detail::Bytes& out) {
        // A GIF palette has at most 256 colours, so deeper pictures are first reduced into a
        // temporary one. The picture behind the handle keeps its depth.
        if (dib.bitCount() <= 8)
            return detail::encodeGif(dib, interlace != 0, out);
        PackedDib reduced;
        if (Status s = detail::reduceTo8Bit(dib, impl_->limits, reduced))
            return s;
        return detail::encodeGif(reduced, interlace != 0, out);
    });
}

// An unknown handle is ignored. A call still working on the picture holds its own shared_ptr, so
// the memory goes when the last of them does.
void Library::DeleteDIB(Handle h) {
    std::lock_guard lock(impl_->mutex);
    impl_->table.erase(h);
}

// Takes no lock, as limits is set in the constructor and only read afterwards.
const Limits& Library::limits() const {
    return impl_->limits;
}

std::size_t Library::liveHandles() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->table.size();
}

} // namespace imglib
