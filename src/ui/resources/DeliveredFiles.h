#pragma once
// The bitmap files delivered in the program folder: the three type icons of the information
// list and the plug-in notice picture. They are 4-bit bitmap files whose colour entry 7 is the
// background, so that the list can recolour it in place (the 4 bytes at file offset 82).
#include "platform/Dib.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui::resources {

inline constexpr int kBackgroundEntry = 7;

// A bottom-up, uncompressed 4-bit bitmap file: 14-byte file header, 40-byte header, 16 colour
// entries, rows padded to 4 bytes. indices holds one colour index (0-15) per pixel, rows top-down.
std::vector<std::uint8_t> encodeBmp4(int width, int height,
                                     const std::vector<std::uint8_t>& indices,
                                     const std::array<platform::RgbQuad, 16>& colours);

struct DeliveredFile {
    std::string_view fileName;
    std::vector<std::uint8_t> bytes;
};

// "icbmp1.bmp", "icjpg1.bmp", "icoth1.bmp" and "plugin1.bmp" with their contents.
std::vector<DeliveredFile> deliveredFiles();

// Writes the four files into the folder (a path ending with "/"), each replaced atomically.
void writeDeliveredFiles(const std::string& programFolder);

} // namespace ui::resources
