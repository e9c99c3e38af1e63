#pragma once
// Image formats by file extension, and the plug-in files that make formats decodable.
#include <array>
#include <string>
#include <string_view>

// Lower-case extensions without the dot; position p (1-based) is entry p - 1. "xpm@" is literal.
inline constexpr std::array<std::string_view, 51> ExtensionTable{
    "bmp", "dib",  "rle",  "jpg",  "jpeg", "jpe",  "j61",  "png", "gif", "mag", "pi",
    "p2",  "tga",  "pic",  "pct",  "pict", "q4",   "ras",  "sun", "pcx", "psd", "pcd",
    "cam", "tif",  "tiff", "nsk",  "fxt",  "wmf",  "pbm",  "pgm", "ppm", "pnm", "emf",
    "gpx", "xpm@", "pms",  "heic", "heif", "avif", "webp", "jxl", "dng", "cr2", "cr3",
    "nef", "arw",  "orf",  "rw2",  "raf",  "pef",  "END"};

// The plug-in at position k (1-based, entry k - 1) serves ImageFormat k + 4.
inline constexpr std::array<std::string_view, 24> PluginFileTable{
    "IFMAG.SPI",    "IFPI.SPI",   "IFPIC2.SPI", "ifTGA.spi", "IFPIC.SPI",  "IFXLD4.SPI",
    "ifSunRAS.spi", "ifpcx.spi",  "ifpsd.spi",  "IFPCD.SPI", "ifcamf.spi", "ifTIFF6.spi",
    "iffxt.spi",    "ifWMF.spi",  "ifpnm.spi",  "emf.SPI",   "ifgpx.spi",  "ifxpm.spi",
    "ifpms.spi",    "ifheif.spi", "ifwebp.spi", "ifjxl.spi", "ifraw.spi",  "END"};

inline constexpr int PluginCount = 23;

// The highest ImageFormat: the last plug-in's.
inline constexpr int LastImageFormat = PluginCount + 4;

// ImageFormat of an extension as the path splitter gives it (leading dot included); 0 when the
// extension is not an image extension.
int CLASSIFY(std::string_view extension);

// 1-based position of an extension (leading dot optional, any case) in ExtensionTable; 0 when
// it is not there.
int extensionPosition(std::string_view extension);

// Work files of the system are recognised by their base name, compared case-sensitively.
bool isWorkFileBaseName(std::string_view baseName);

// Case folding of A-Z only.
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);
