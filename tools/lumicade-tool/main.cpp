// lumicade-tool: decodes a picture the way the program does (its own bitmap reader, the image
// library, the program folder's plug-ins) and reports on it, writes it out as a plain 24-bit
// bitmap, or writes it scaled with the program's own sampling.
//
//   lumicade-tool info FILE
//   lumicade-tool decode FILE OUT.bmp
//   lumicade-tool scale FILE W H OUT.bmp
#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/WorkFiles.h"
#include "imaging/BmpFile.h"
#include "imaging/Load.h"
#include "imaging/Sampling.h"
#include "imaging/Slots.h"
#include "platform/DibPixels.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MaxSide = 10000;

int usage() {
    std::fputs("usage: lumicade-tool info FILE\n"
               "       lumicade-tool decode FILE OUT.bmp\n"
               "       lumicade-tool scale FILE W H OUT.bmp\n",
               stderr);
    return 2;
}

int refuse(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.c_str());
    return 1;
}

// Position of the file's extension in the extension table (from 1), 0 when it has none there.
int extensionPosition(const std::string& path) {
    std::string ext = platform::extension(platform::fileNamePart(path));
    if (!ext.empty())
        ext.erase(0, 1);
    ext = lowerAscii(ext);
    for (int p = 1; ExtensionTable[std::size_t(p - 1)] != "END"; ++p)
        if (ExtensionTable[std::size_t(p - 1)] == ext)
            return p;
    return 0;
}

std::string decoderName(int position) {
    if (position <= 3)
        return "BMPREAD";
    if (position <= 7)
        return "JPGtoDIB";
    if (position == 8)
        return "PNGtoDIB";
    if (position == 9)
        return "GIFtoDIB";
    return std::string(imaging::pluginForPosition(position));
}

// Loads the file into slot 0 and the pixel buffer; the reason when it cannot be decoded.
std::optional<std::string> load(App& app, const std::string& file, std::string& decoder) {
    const int position = extensionPosition(file);
    if (position == 0)
        return "no decoder for this file name";
    decoder = decoderName(position);
    if (!platform::fileExists(file))
        return "no such file";
    imaging::LoadGlobals& l = app.imaging.Load;
    l.SourceFileName = file;
    l.LoadPurpose = 1;
    l.ColourReduction = 0;
    imaging::LOADBYNAME(app);
    if (l.LoadFailed == 0)
        return std::nullopt;
    if (position >= 10 && !app.imaging.Loader.Plugins.find(app.folders.Work.programFolder, decoder))
        return "the plug-in " + decoder + " is missing from the program folder or cannot be loaded";
    return decoder + " cannot decode it";
}

std::optional<platform::Surface> decodedPicture(App& app) {
    const imaging::SlotTables& slots = app.imaging.Slots;
    return platform::decodeDib(slots.Description[0],
                               {slots.PixelBuf.data(), slots.PixelBuf.size()});
}

// Writes a picture as an uncompressed 24-bit bitmap through the program's own writer (slot 3).
void write24(App& app, const platform::Surface& picture, const std::string& out) {
    imaging::SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfoHeader& source = slots.Description[0].bmiHeader;
    platform::BitmapInfo& info = slots.Description[3];
    info.bmiHeader = {};
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = picture.height;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biXPelsPerMeter = source.biXPelsPerMeter;
    info.bmiHeader.biYPelsPerMeter = source.biYPelsPerMeter;
    info.bmiHeader.biSizeImage = std::uint32_t(imaging::computedImageSize(info.bmiHeader));
    imaging::BUFFIT(slots, 3);
    platform::encodeDibScans(picture, info, 0, picture.height,
                             {slots.PixelBuf.data(), slots.PixelBuf.size()});
    imaging::BMPWRITE(app.imaging, out, 3);
}

// Nearest-neighbour scaling with the factors and source positions of the drawing routines.
platform::Surface scaled(const platform::Surface& src, int w, int h) {
    const float sx = imaging::scaleFactor(src.width, w);
    const float sy = imaging::scaleFactor(src.height, h);
    std::vector<int> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[std::size_t(x)] = imaging::sourcePosition(sx, x);
    platform::Surface out(w, h);
    for (int y = 0; y < h; ++y) {
        const platform::Pixel* from = src.row(imaging::sourcePosition(sy, y));
        platform::Pixel* to = out.row(y);
        for (int x = 0; x < w; ++x)
            to[x] = from[columns[std::size_t(x)]];
    }
    return out;
}

void printInfo(App& app, const std::string& decoder) {
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    int colours = app.imaging.Load.ColourCount;
    if (h.biCompression == platform::BI_BITFIELDS && h.biClrUsed == 0)
        colours = 0; // the three entries are masks, not colours
    std::printf("decoder: %s\nwidth: %d\nheight: %d\nbit count: %d\n", decoder.c_str(), h.biWidth,
                h.biHeight, h.biBitCount);
    std::printf("resolution: %d x %d pixels per metre\ncolours: %d\n", h.biXPelsPerMeter,
                h.biYPelsPerMeter, colours);
}

std::optional<int> side(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > MaxSide)
        return std::nullopt;
    return v;
}

int run(App& app, const std::vector<std::string>& args) {
    const std::string& command = args[0];
    const bool info = command == "info" && args.size() == 2;
    const bool decode = command == "decode" && args.size() == 3;
    const bool scale = command == "scale" && args.size() == 5;
    if (!info && !decode && !scale)
        return usage();
    std::optional<int> w, h;
    if (scale && (!(w = side(args[2])) || !(h = side(args[3])))) {
        std::fprintf(stderr, "lumicade-tool: W and H are whole numbers from 1 to %d\n", MaxSide);
        return 2;
    }
    const std::string& file = args[1];
    std::string decoder;
    if (auto reason = load(app, file, decoder))
        return refuse(file, *reason);
    if (info) {
        printInfo(app, decoder);
        return 0;
    }
    std::optional<platform::Surface> picture = decodedPicture(app);
    if (!picture)
        return refuse(file, "the decoded picture cannot be converted");
    write24(app, scale ? scaled(*picture, *w, *h) : *picture, args.back());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    std::vector<std::string> args(argv + 1, argv + argc);
    // The window system's notices are no business of a command-line tool's output.
    setenv("QT_LOGGING_RULES", "*.warning=false", 0);
    try {
        ui::ScriptedDesk desk; // no window is shown: the toolkit only carries the drawing layer
        std::unique_ptr<ui::Toolkit> tk = ui::Toolkit::createForTests(desk);
        App app(*tk);
        initFolderPaths(app.folders, platform::programFolder(), homeFolderFromEnvironment());
        return run(app, args);
    } catch (const platform::PlatformError& e) {
        std::fprintf(stderr, "lumicade-tool: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumicade-tool: %s\n", e.what());
        return 1;
    }
}
