/*
 * Reads picture files into surfaces through Qt and writes surfaces out as 24-bit bitmap or PNG
 * files. Reading takes the whole file into memory, checks the size the header states, then decodes
 * and copies row by row into a surface returned by value. Both writers build the complete file in
 * memory and hand it to platform::writeFileAtomic as their last step.
 */
#include "ui/qt/BitmapFile.h"

#include "platform/Dib.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <vector>

namespace ui {

namespace {

// Checked against the header before any pixel is decoded. A 20000 x 10000 picture passes the side
// limit but has 200,000,000 pixels, above 2^27 = 134,217,728, and is refused.
constexpr int kMaxSide = 30000;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 27;

// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

std::optional<platform::Surface> readBitmapFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = platform::readFile(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide ||
                           std::int64_t(size.width()) * size.height() > kMaxPixels))
        return std::nullopt;
    QImage img = reader.read();
    if (img.isNull())
        return std::nullopt;
    // One 32-bit value per pixel, so that each scan line can be copied as a row of Pixels.
    img = img.convertToFormat(QImage::Format_RGB32);
    platform::Surface s(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const platform::Pixel*>(img.constScanLine(y));
        std::copy(row, row + img.width(), s.row(y));
    }
    return s;
}

void writeBitmapFile24(const platform::Surface& s, const std::string& path,
                       platform::Durability durability) {
    const std::int64_t rowBytes = platform::dibRowBytes(24, s.width);
    const std::uint32_t image = std::uint32_t(rowBytes * s.height);
    std::vector<std::uint8_t> b;
    b.reserve(54 + image);
    b.push_back('B');
    b.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also the offset of the
    // pixels.
    put32(b, 54 + image);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, std::uint32_t(s.width));
    // A positive height means the bottom row comes first, which is why the loop below runs
    // upwards.
    put32(b, std::uint32_t(s.height));
    put16(b, 1);
    put16(b, 24);
    put32(b, platform::BI_RGB);
    put32(b, image);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int y = s.height - 1; y >= 0; --y) {
        const platform::Pixel* row = s.row(y);
        for (int x = 0; x < s.width; ++x) {
            b.push_back(std::uint8_t(row[x]));       // blue
            b.push_back(std::uint8_t(row[x] >> 8));  // green
            b.push_back(std::uint8_t(row[x] >> 16)); // red
        }
        // Rows fill whole groups of 4 bytes: a width of 5 gives 15 bytes of colour and 1 of
        // padding.
        for (std::int64_t pad = 3 * std::int64_t(s.width); pad < rowBytes; ++pad)
            b.push_back(0);
    }
    platform::writeFileAtomic(path, b, durability);
}

void writePngFile(const platform::Surface& s, const std::string& path) {
    // Borrows the surface's pixels without a copy, so the surface must outlive this image.
    const QImage image(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height,
                       qsizetype(s.width) * 4, QImage::Format_ARGB32);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    platform::writeFileAtomic(path, std::vector<std::uint8_t>(data.begin(), data.end()));
}

} // namespace ui
