#pragma once
// Image formats: their file extensions, plug-in files and types, and the work files' names.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// One image format. Its ImageFormat code is its place in FormatTable (from 1); its extensions
// follow those of the formats before it in the extension table.
struct FormatRecord {
    int code;
    std::string_view extensions; // lower case, space-separated; "xpm@" is literal
    std::string_view plugin;     // the plug-in file whose presence makes it available, or ""
    std::string_view loader;     // the plug-in file as the loader names it (found ignoring case)
    std::string_view openFilter; // its type name and patterns in the open dialog's list, or ""
    std::string_view mimeType;   // recorded with its cached thumbnails, or ""
};

// The built-in formats first (the bitmap reader's, then the image library's), then the plug-ins'.
// Adding a format is one row here and its plug-in.
inline constexpr auto FormatTable = std::to_array<FormatRecord>({
    {1, "bmp dib rle", "", "", "ビットマップ ファイル(*.BMP,*.DIB)", ""},
    {2, "jpg jpeg jpe j61", "", "", "ＪＰＥＧ     ファイル(*.JPG,*.JPEG)", "image/jpeg"},
    {3, "png", "", "", "ＰＮＧ       ファイル(*.PNG)", "image/png"},
    {4, "gif", "", "", "ＧＩＦ       ファイル(*.GIF)", "image/gif"},
    {5, "mag", "IFMAG.SPI", "Ifmag.spi", "", ""},
    {6, "pi", "IFPI.SPI", "Ifpi.spi", "", ""},
    {7, "p2", "IFPIC2.SPI", "Ifpic2.spi", "", ""},
    {8, "tga", "ifTGA.spi", "ifTGA.spi", "", ""},
    {9, "pic pct pict", "IFPIC.SPI", "Ifpict.spi", "", ""},
    {10, "q4", "IFXLD4.SPI", "ifxld4.spi", "", ""},
    {11, "ras sun", "ifSunRAS.spi", "ifSunRAS.spi", "", ""},
    {12, "pcx", "ifpcx.spi", "ifpcx.spi", "", ""},
    {13, "psd", "ifpsd.spi", "ifpsd.spi", "", ""},
    {14, "pcd", "IFPCD.SPI", "Ifpcd.spi", "", ""},
    {15, "cam", "ifcamf.spi", "ifcamf.spi", "", ""},
    {16, "tif tiff nsk", "ifTIFF6.spi", "iftiff6.spi", "", ""},
    {17, "fxt", "iffxt.spi", "iffxt.spi", "", ""},
    {18, "wmf", "ifWMF.spi", "ifWMF.spi", "", ""},
    {19, "pbm pgm ppm pnm", "ifpnm.spi", "ifpnm.spi", "", ""},
    {20, "emf", "emf.SPI", "emf.spi", "", ""},
    {21, "gpx", "ifgpx.spi", "ifgpx.spi", "", ""},
    {22, "xpm@", "ifxpm.spi", "ifxpm.spi", "", ""},
    {23, "pms", "ifpms.spi", "ifpms.spi", "", ""},
    {24, "heic heif avif", "ifheif.spi", "ifheif.spi",
     "ＨＥＩＦ     ファイル(*.HEIC,*.HEIF,*.AVIF)", ""},
    {25, "webp", "ifwebp.spi", "ifwebp.spi", "ＷｅｂＰ     ファイル(*.WEBP)", ""},
    {26, "jxl", "ifjxl.spi", "ifjxl.spi", "ＪＰＥＧ ＸＬ ファイル(*.JXL)", ""},
    {27, "dng cr2 cr3 nef arw orf rw2 raf pef", "ifraw.spi", "ifraw.spi",
     "ＲＡＷ       ファイル(*.DNG,*.CR2,*.CR3,*.NEF,*.ARW,*.ORF,*.RW2,*.RAF,*.PEF)", ""},
});

inline constexpr int LastImageFormat = int(FormatTable.size());

namespace formats_detail {

constexpr std::size_t wordCount(std::string_view words) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] != ' ' && (i == 0 || words[i - 1] == ' '))
            ++n;
    return n;
}

constexpr std::size_t extensionCount() {
    std::size_t n = 0;
    for (const FormatRecord& f : FormatTable)
        n += wordCount(f.extensions);
    return n;
}

constexpr bool codesFollowTheirPlaces() {
    for (std::size_t i = 0; i < FormatTable.size(); ++i)
        if (FormatTable[i].code != int(i) + 1)
            return false;
    return true;
}

} // namespace formats_detail

static_assert(formats_detail::codesFollowTheirPlaces(), "a format's code is its row, from 1");

// Lower-case extensions without the dot, by format, then "END"; position p (1-based) is entry
// p - 1.
inline constexpr auto ExtensionTable = [] {
    std::array<std::string_view, formats_detail::extensionCount() + 1> table{};
    std::size_t n = 0;
    for (const FormatRecord& f : FormatTable) {
        std::string_view rest = f.extensions;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(' '), rest.size());
            if (end > 0)
                table[n++] = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    table[n] = "END";
    return table;
}();

// The record of an ImageFormat code; nullptr for 0 and codes past the table.
const FormatRecord* formatRecord(int code);

// ImageFormat of an extension as the path splitter gives it (leading dot included); 0 when the
// extension is not an image extension.
int CLASSIFY(std::string_view extension);

// 1-based position of an extension (leading dot optional, any case) in ExtensionTable; 0 when
// it is not there.
int extensionPosition(std::string_view extension);

// ImageFormat of an ExtensionTable position (1-based); 0 outside the table.
int formatAtPosition(int position);

// Work files of the system are recognised by their base name, compared case-sensitively.
bool isWorkFileBaseName(std::string_view baseName);

// Case folding of A-Z only.
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);
