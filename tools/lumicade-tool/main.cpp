// lumicade-tool: decodes a picture the way the program does (its own bitmap reader, the image
// library, the program folder's plug-ins) and reports on it, writes it out as a plain 24-bit
// bitmap, or writes it scaled with the program's own sampling; saves it as the image window
// would; reads and writes the comment store; draws a page of thumbnails; turns a picture file.
//
//   lumicade-tool info FILE
//   lumicade-tool decode FILE OUT.bmp
//   lumicade-tool scale FILE W H OUT.bmp
//   lumicade-tool convert FILE OUT [W H]
//   lumicade-tool comment PATH [TEXT]
//   lumicade-tool page FOLDER OUT.bmp [PAGE]
//   lumicade-tool turn FILE right|left|flip
#include "PageCommand.h"
#include "core/App.h"
#include "core/Forms.h"
#include "core/Startup.h"
#include "fileops/Turn.h"
#include "folders/ImageFormats.h"
#include "folders/WorkFiles.h"
#include "imaging/BmpFile.h"
#include "imaging/Load.h"
#include "imaging/Sampling.h"
#include "imaging/Slots.h"
#include "info/CommentTool.h"
#include "platform/DibPixels.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/LargeBlocks.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"
#include "viewer/Convert.h"
#include "viewer/Forms.h"
#include "viewer/Toolbar.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MaxSide = 10000;

int usage() {
    std::fputs("usage: lumicade-tool info FILE\n"
               "       lumicade-tool decode FILE OUT.bmp\n"
               "       lumicade-tool scale FILE W H OUT.bmp\n"
               "       lumicade-tool convert FILE OUT [W H]\n"
               "       lumicade-tool comment PATH [TEXT]\n"
               "       lumicade-tool page FOLDER OUT.bmp [PAGE]\n"
               "       lumicade-tool turn FILE right|left|flip\n",
               stderr);
    return 2;
}

int refuse(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.c_str());
    return 1;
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
    const int position = extensionPosition(platform::formatExtension(file));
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
    if (position >= 10 && !app.imaging.Loader.Plugins.find(app.folders.Work.pluginFolders, decoder))
        return "the plug-in " + decoder + " is missing from the program folder or cannot be loaded";
    return decoder + " cannot decode it";
}

std::optional<platform::Surface> decodedPicture(App& app) {
    const imaging::SlotTables& slots = app.imaging.Slots;
    return platform::decodeDib(slots.Description[0],
                               {slots.PixelBuf.data(), slots.PixelBuf.size()});
}

// Slot 3 described as the plain 24-bit bitmap of a width x height picture of slot 0.
platform::BitmapInfo& describe24(imaging::SlotTables& slots, int width, int height) {
    const platform::BitmapInfoHeader& source = slots.Description[0].bmiHeader;
    platform::BitmapInfo& info = slots.Description[3];
    info.bmiHeader = {};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biXPelsPerMeter = source.biXPelsPerMeter;
    info.bmiHeader.biYPelsPerMeter = source.biYPelsPerMeter;
    info.bmiHeader.biSizeImage = std::uint32_t(imaging::computedImageSize(info.bmiHeader));
    return info;
}

// Writes a picture as an uncompressed 24-bit bitmap through the program's own writer (slot 3).
void write24(App& app, const platform::Surface& picture, const std::string& out) {
    imaging::SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfo& info = describe24(slots, picture.width, picture.height);
    imaging::BUFFIT(slots, 3);
    platform::encodeDibScans(picture, info, 0, picture.height,
                             {slots.PixelBuf.data(), slots.PixelBuf.size()});
    imaging::BMPWRITE(app.imaging, out, 3);
}

bool isPlain24(const platform::BitmapInfoHeader& h) {
    return h.biBitCount == 24 && h.biCompression == platform::BI_RGB && h.biHeight > 0;
}

// Slot 0's scans [first, first + count) converted into the 24-bit scans they become in slot 3's
// layout, which is bottom-up whatever slot 0's is.
void convertBand(const platform::BitmapInfo& from, std::span<const std::uint8_t> bits,
                 const platform::BitmapInfo& to, std::span<std::uint8_t> out, int first,
                 int count) {
    const int height = std::abs(from.bmiHeader.biHeight);
    const bool topDown = from.bmiHeader.biHeight < 0;
    platform::BitmapInfo bandFrom = from;
    bandFrom.bmiHeader.biHeight = topDown ? -count : count;
    platform::BitmapInfo bandTo = to;
    bandTo.bmiHeader.biHeight = count;
    const auto inRow =
        std::size_t(platform::dibRowBytes(from.bmiHeader.biBitCount, from.bmiHeader.biWidth));
    const auto outRow = std::size_t(platform::dibRowBytes(24, to.bmiHeader.biWidth));
    const std::size_t outFirst = std::size_t(topDown ? height - first - count : first);
    platform::Surface band(from.bmiHeader.biWidth, count);
    platform::decodeDibScans(bandFrom, bits.subspan(std::size_t(first) * inRow), 0, count, band);
    platform::encodeDibScans(band, bandTo, 0, count, out.subspan(outFirst * outRow));
}

// decode's output without a whole 32-bit copy of the picture: a plain 24-bit slot 0 is written
// as it is, others are converted a band of rows at a time into the spare block. Run-length
// pictures, which convert only whole, go through a surface.
void writeDecoded(App& app, const std::string& out) {
    imaging::SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfo from = slots.Description[0];
    const platform::BitmapInfoHeader& h = from.bmiHeader;
    const int height = std::abs(h.biHeight);
    const platform::BitmapInfo& to = describe24(slots, h.biWidth, height);
    if (isPlain24(h)) {
        imaging::BMPWRITE(app.imaging, out, 3);
        return;
    }
    slots.SpareBuf.recreate(imaging::bufferSizeFor(to.bmiHeader.biSizeImage));
    const std::span<const std::uint8_t> bits(slots.PixelBuf.data(), slots.PixelBuf.size());
    const std::span<std::uint8_t> outBits(slots.SpareBuf.data(), slots.SpareBuf.size());
    constexpr int Band = 256;
    for (int first = 0; first < height; first += Band)
        convertBand(from, bits, to, outBits, first, std::min(Band, height - first));
    slots.PixelBuf.swap(slots.SpareBuf);
    slots.SpareBuf.recreate(0);
    imaging::BMPWRITE(app.imaging, out, 3);
}

bool runLength(const platform::BitmapInfoHeader& h) {
    return h.biCompression == platform::BI_RLE4 || h.biCompression == platform::BI_RLE8;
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

std::optional<int> number(std::string_view text, int most) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > most)
        return std::nullopt;
    return v;
}

int badSize(int most) {
    std::fprintf(stderr, "lumicade-tool: W and H are whole numbers from 1 to %d\n", most);
    return 2;
}

// The scans make the scanned folder and the program folder the current directory: every path
// of the command line is fixed before anything runs.
std::string absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

// What start-up gives the image window: templates, metrics, colours, the bitmap table and the
// hidden notice window.
void prepareWindows(App& app) {
    registerCoreForms(app.tk);
    registerViewerForms(app.tk);
    SCREENVALUES(app);
    INITIALCOLOURS(app);
    LOADBITMAPS(app);
    NOTICEWINDOW(app);
}

// info FILE, decode FILE OUT.bmp, scale FILE W H OUT.bmp
int pictureCommand(App& app, const std::vector<std::string>& args) {
    const std::string& command = args[0];
    const bool info = command == "info" && args.size() == 2;
    const bool decode = command == "decode" && args.size() == 3;
    const bool scale = command == "scale" && args.size() == 5;
    if (!info && !decode && !scale)
        return usage();
    std::optional<int> w, h;
    if (scale && (!(w = number(args[2], MaxSide)) || !(h = number(args[3], MaxSide))))
        return badSize(MaxSide);
    const std::string& file = args[1];
    std::string decoder;
    if (auto reason = load(app, file, decoder))
        return refuse(file, *reason);
    if (info) {
        printInfo(app, decoder);
        return 0;
    }
    const platform::BitmapInfoHeader& header = app.imaging.Slots.Description[0].bmiHeader;
    if (!platform::dibLayout(header))
        return refuse(file, "the decoded picture cannot be converted");
    const bool whole =
        std::int64_t(app.imaging.Slots.PixelBuf.size()) >= imaging::computedImageSize(header);
    if (decode && whole && !runLength(header)) {
        writeDecoded(app, args.back());
        return 0;
    }
    std::optional<platform::Surface> picture = decodedPicture(app);
    if (!picture)
        return refuse(file, "the decoded picture cannot be converted");
    write24(app, scale ? scaled(*picture, *w, *h) : *picture, args.back());
    return 0;
}

// convert FILE OUT [W H]: saved as the image window saves it when shown at W x H.
int convertCommand(App& app, const std::vector<std::string>& args) {
    if (args.size() != 3 && args.size() != 5)
        return usage();
    std::optional<std::pair<int, int>> size;
    if (args.size() == 5) {
        const std::optional<int> w = number(args[3], kMaxShownSide);
        const std::optional<int> h = number(args[4], kMaxShownSide);
        if (!w || !h)
            return badSize(kMaxShownSide);
        size = std::pair{*w, *h};
    }
    const std::string file = absolute(args[1]);
    if (!platform::fileExists(file))
        return refuse(args[1], "no such file");
    prepareWindows(app);
    std::string reason;
    if (CONVERTIMAGE(app, file, absolute(args[2]), size, reason) != 0)
        return refuse(args[1] + " -> " + args[2], reason); // either side may be the cause
    return 0;
}

// page FOLDER OUT.bmp [PAGE], with the paths fixed before the scans change the directory.
int pageWithFixedPaths(App& app, const std::vector<std::string>& args) {
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (std::size_t k = 0; k < std::min<std::size_t>(rest.size(), 2); ++k)
        if (!rest[k].empty())
            rest[k] = absolute(rest[k]);
    if ((rest.size() == 2 || rest.size() == 3) && !platform::folderExists(rest[0]))
        return refuse(args[1], "no such folder");
    return pageCommand(app, rest);
}

// turn FILE right|left|flip: the file replaced by the turned picture, as the windows turn it.
int turnCommand(const std::vector<std::string>& args) {
    if (args.size() != 3)
        return usage();
    std::optional<imglib::Turn> turn;
    if (args[2] == "right")
        turn = imglib::Turn::Right;
    else if (args[2] == "left")
        turn = imglib::Turn::Left;
    else if (args[2] == "flip")
        turn = imglib::Turn::Flip;
    else
        return usage();
    if (!platform::fileExists(args[1]))
        return refuse(args[1], "no such file");
    if (std::optional<std::string> reason = turnFile(args[1], *turn))
        return refuse(args[1], *reason);
    return 0;
}

int run(App& app, const std::vector<std::string>& args) {
    if (args[0] == "convert")
        return convertCommand(app, args);
    if (args[0] == "page")
        return pageWithFixedPaths(app, args);
    return pictureCommand(app, args);
}

// The program would stop to tell the user something: that message is the reason.
int dialogReason(const ui::ScriptedDesk& desk, const ui::UnexpectedDialog& e) {
    const std::string text = desk.shown().empty() ? e.what() : desk.shown().back().text;
    std::fprintf(stderr, "lumicade-tool: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    platform::returnLargeFreedBlocks();
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args[0] == "comment") // the store needs no windows
            return COMMENTCOMMAND(dataFolderFor(platform::programFolder()),
                                  {args.begin() + 1, args.end()}, std::cout, std::cerr);
        if (args[0] == "turn")
            return turnCommand(args);
        // The window system's notices are no business of a command-line tool's output.
        setenv("QT_LOGGING_RULES", "*.warning=false", 0);
        ui::ScriptedDesk desk; // no window is shown: the toolkit only carries the drawing layer
        std::unique_ptr<ui::Toolkit> tk = ui::Toolkit::createForTests(desk);
        App app(*tk);
        initFolderPaths(app.folders, locateFiles(platform::programFolder()),
                        homeFolderFromEnvironment());
        app.info.comments.folder = app.folders.Work.dataFolder;
        struct WorkFolderGone {
            const WorkFiles& work;
            ~WorkFolderGone() { removeWorkFolder(work); }
        } gone{app.folders.Work};
        try {
            return run(app, args);
        } catch (const ui::UnexpectedDialog& e) {
            return dialogReason(desk, e);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumicade-tool: %s\n", e.what());
        return 1;
    }
}
