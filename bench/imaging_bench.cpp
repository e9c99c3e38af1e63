// Imaging benchmarks on real-sized pictures (not run by CI):
//   imaging_bench convert            description-to-surface and GetDIBits of 24-bit 6000 x 4000,
//                                    against a memcpy of the same bytes
//   imaging_bench thumb              THUMBDRAW to 80 x 70 from 6000 x 4000 and from 600 x 400
//   imaging_bench load FILE.jpg      one LOADBYNAME of the file (time and peak memory)
//   imaging_bench makejpeg OUT.jpg   writes a 6000 x 4000 test JPEG through the image library
//   imaging_bench window FILE.jpg    the image window: plain decode beside SHOWCURRENT in 15
//                                    rounds, its parts, a zoom step to 2500 x 2500 and its parts
#include "core/App.h"
#include "imaging/Load.h"
#include "imaging/PageBuffer.h"
#include "imaging/Scaling.h"
#include "imaging/Slots.h"
#include "platform/Gdi.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"
#include "viewer/Forms.h"
#include "viewer/ImageWindow.h"
#include "viewer/Toolbar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// On Linux ru_maxrss is in KiB. It is a high-water mark of the process and never falls, even after
// memory is released.
long peakKib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Slot 0 and the pixel buffer hold a 24-bit w x h picture with some texture.
void fillPicture(ImagingState& st, int w, int h) {
    auto& hdr = st.Slots.Description[0].bmiHeader;
    hdr = {};
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biBitCount = 24;
    // The size is computed from the header, so width, height and depth come first. After BUFFIT
    // the buffer must hold biSizeImage bytes, since the loop below writes that many.
    hdr.biSizeImage = std::uint32_t(imaging::computedImageSize(hdr));
    imaging::BUFFIT(st.Slots, 0);
    std::uint8_t* p = st.Slots.PixelBuf.data();
    // Keeps bits 24 to 31 of the product, which jump from byte to byte: i = 1 gives 158 and i = 2
    // gives 60. The result depends on i alone, so every run gets the same picture.
    for (std::size_t i = 0; i < hdr.biSizeImage; ++i)
        p[i] = std::uint8_t(i * 2654435761u >> 24);
}

// The order of the members matters: the toolkit is built on the desk and the application on the
// toolkit, and they are destroyed in reverse. The constructor then makes one window and enters it
// both as the thumbnail window and as the draw target.
struct Bench {
    ui::ScriptedDesk desk;
    std::unique_ptr<ui::Toolkit> tk = ui::Toolkit::createForTests(desk);
    App app{*tk};
    ui::Handle window = 0;

    Bench() {
        ui::FormTemplate form;
        form.name = "BENCH";
        form.outer = {0, 0, 900, 700};
        // The form has to be registered before createWindow can ask for it by name.
        tk->registerForm(form);
        window = tk->createWindow("BENCH");
        app.core.WindowHandle[WinThumbs] = window;
        app.imaging.Draw.TargetWindow = window;
    }
};

int convert() {
    Bench b;
    ImagingState& st = b.app.imaging;
    fillPicture(st, 6000, 4000);
    // 6000 pixels of 3 bytes make rows of 18,000 bytes, already a multiple of four and so without
    // padding; 4000 rows make 72,000,000 bytes.
    const std::size_t bytes = st.Slots.Description[0].bmiHeader.biSizeImage;
    std::vector<std::uint8_t> copy(bytes);
    std::memcpy(copy.data(), st.Slots.PixelBuf.data(), bytes); // touch the pages first
    auto t = Clock::now();
    std::memcpy(copy.data(), st.Slots.PixelBuf.data(), bytes);
    const double memcpyMs = msSince(t);

    platform::Gdi& gdi = b.tk->gdi();
    const platform::Handle dc = platform::Handle(b.tk->getDC(b.window));
    // The first large block of a process can cost several times more (the kernel's first touch
    // of fresh memory); a program that shows pictures is past it after its first one.
    t = Clock::now();
    // The first bitmap is deleted at once and its time kept apart, so the ratio to memcpy below
    // uses only the second creation.
    gdi.deleteObject(gdi.createDIBitmap(dc, st.Slots.Description[0].bmiHeader, platform::CBM_INIT,
                                        {st.Slots.PixelBuf.data(), bytes},
                                        st.Slots.Description[0]));
    const double firstMs = msSince(t);
    t = Clock::now();
    const platform::Handle bmp =
        gdi.createDIBitmap(dc, st.Slots.Description[0].bmiHeader, platform::CBM_INIT,
                           {st.Slots.PixelBuf.data(), bytes}, st.Slots.Description[0]);
    const double toSurfaceMs = msSince(t);
    // GetDIBits gets a copy of the description, so whatever it does to it, slot 0 keeps its own.
    platform::BitmapInfo info = st.Slots.Description[0];
    t = Clock::now();
    // Reads all 4000 rows into the block that memcpy has already filled, so no first touch of
    // fresh memory falls into this time.
    gdi.getDIBits(dc, bmp, 0, 4000, {copy.data(), copy.size()}, info);
    const double backMs = msSince(t);
    gdi.deleteObject(bmp);
    b.tk->releaseDC(b.window, ui::DcHandle(dc));
    std::printf("24-bit 6000x4000 (%zu bytes): memcpy %.1f ms, to surface %.1f ms (%.2fx; first "
                "of the process %.1f ms), GetDIBits %.1f ms (%.2fx)\n",
                bytes, memcpyMs, toSurfaceMs, toSurfaceMs / memcpyMs, firstMs, backMs,
                backMs / memcpyMs);
    return 0;
}

// Builds the page buffer, refills the picture and releases the buffer in every call, so a repeated
// call starts from the same state. Only THUMBDRAW lies between the two clock readings.
double thumbOnce(Bench& b, int w, int h) {
    ImagingState& st = b.app.imaging;
    // The page has room for the whole thumbnail: drawn at 10, 10 with 80 x 70 pixels, it ends at
    // 90, 80.
    b.app.thumbs.PageWidth = 200;
    b.app.thumbs.PageHeight = 200;
    imaging::PAGEBUFFER(b.app);
    fillPicture(st, w, h);
    st.Draw.TargetWidth = 80;
    st.Draw.TargetHeight = 70;
    st.Draw.DrawX = st.Draw.DrawY = 10;
    st.Load.CurrentEntry = 0;
    const auto t = Clock::now();
    imaging::THUMBDRAW(b.app);
    const double ms = msSince(t);
    imaging::releasePageBuffer(b.app);
    return ms;
}

// Time of a full conversion of the picture and of releasing its bitmap, for comparison.
double conversionOnce(Bench& b) {
    // Converts whatever picture is in slot 0, so thumbOnce has to run first to put it there.
    ImagingState& st = b.app.imaging;
    platform::Gdi& gdi = b.tk->gdi();
    const platform::Handle dc = platform::Handle(b.tk->getDC(b.window));
    const auto t = Clock::now();
    const platform::Handle bmp = gdi.createDIBitmap(
        dc, st.Slots.Description[0].bmiHeader, platform::CBM_INIT,
        {st.Slots.PixelBuf.data(), st.Slots.PixelBuf.size()}, st.Slots.Description[0]);
    gdi.deleteObject(bmp);
    const double ms = msSince(t);
    b.tk->releaseDC(b.window, ui::DcHandle(dc));
    return ms;
}

int thumb() {
    Bench b;
    // The larger picture has 100 times as many pixels (24,000,000 against 240,000), so the two
    // printed lines show how far the cost follows the size of the source.
    for (auto [w, h] : {std::pair{6000, 4000}, std::pair{600, 400}}) {
        thumbOnce(b, w, h); // warm
        const double total = thumbOnce(b, w, h);
        const double conversion = conversionOnce(b);
        std::printf("THUMBDRAW %dx%d -> 80x70: %.2f ms (a full conversion of the picture alone: "
                    "%.2f ms)\n",
                    w, h, total, conversion);
    }
    return 0;
}

int load(const char* file) {
    Bench b;
    // Taken after the application is set up and before the load, so growth beyond this value
    // belongs to the load.
    const long before = peakKib();
    b.app.imaging.Load.SourceFileName = file;
    b.app.imaging.Load.LoadPurpose = 1;
    const auto t = Clock::now();
    imaging::LOADBYNAME(b.app);
    const double ms = msSince(t);
    const auto& h = b.app.imaging.Slots.Description[0].bmiHeader;
    // The peaks are turned from KiB into MiB, the picture from bytes: a 6000 x 4000 picture of
    // 72,000,000 bytes prints as 69 MiB.
    std::printf("LOADBYNAME %s: %s, %dx%d, %.1f ms, peak memory %ld MiB (%ld MiB before the "
                "load; one 24-bit copy is %.0f MiB)\n",
                file, b.app.imaging.Load.LoadFailed ? "failed" : "ok", h.biWidth, h.biHeight, ms,
                peakKib() / 1024, before / 1024, double(h.biSizeImage) / (1 << 20));
    // Becomes the exit status of the program, so a script can tell a failed load from a good one.
    return b.app.imaging.Load.LoadFailed;
}

int makeJpeg(const char* out) {
    Bench b;
    ImagingState& st = b.app.imaging;
    // Needed here for the header and the size of the buffer; the loop below replaces the texture
    // it writes.
    fillPicture(st, 6000, 4000);
    // A smooth picture with some edges: what photographs compress like.
    auto& hdr = st.Slots.Description[0].bmiHeader;
    std::uint8_t* p = st.Slots.PixelBuf.data();
    // Rows of a DIB are padded to a multiple of four bytes, so the step between rows is not simply
    // three times the width for every width.
    const std::size_t row = std::size_t(platform::dibRowBytes(24, hdr.biWidth));
    for (int y = 0; y < hdr.biHeight; ++y)
        for (int x = 0; x < hdr.biWidth; ++x) {
            // For x = 2 and y = 1 this is byte 18,000 + 6 = 18,006.
            std::uint8_t* q = p + row * std::size_t(y) + 3 * std::size_t(x);
            q[0] = std::uint8_t(x / 24 + (y & 7));
            // The product term grows far past 255 and wraps around in the byte; these jumps are
            // the edges in an otherwise smooth picture.
            q[1] = std::uint8_t(y / 16 + ((x * y) >> 12));
            q[2] = std::uint8_t((x + y) / 40);
        }
    // Through a bitmap work file and the library's own writer.
    const std::string bmp = std::string(out) + ".bmp";
    {
        // 54 bytes are the 14 of the file header plus the 40 of the info header; the pixels follow
        // directly. Fields that are not set below stay zero.
        std::vector<std::uint8_t> f(54 + hdr.biSizeImage);
        f[0] = 'B';
        f[1] = 'M';
        // Bytes 10 to 13 of a bitmap file tell where its pixels begin.
        const std::uint32_t off = 54;
        std::memcpy(&f[10], &off, 4);
        std::memcpy(&f[14], &hdr, 40);
        std::memcpy(&f[54], p, hdr.biSizeImage);
        std::FILE* fp = std::fopen(bmp.c_str(), "wb");
        std::fwrite(f.data(), 1, f.size(), fp);
        std::fclose(fp);
    }
    imglib::Library& lib = st.Loader.ImageLibrary;
    // The work file must be closed by now, because the library reads it back by name; the block
    // above ends with fclose for that reason.
    const imglib::Handle h = lib.BMPtoDIB(bmp);
    const auto status = lib.DIBtoJPG(out, h, 90);
    lib.DeleteDIB(h);
    std::remove(bmp.c_str());
    std::printf("%s written (status %u)\n", out, status);
    // Status 0 counts as success and gives exit status 0; any other gives 1.
    return status != 0;
}

// Best of three: the machine is shared, the smallest time is the code's own.
template <class F> double bestOf3(F&& f) {
    // Starts far above any real time, so the first pass always replaces it.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t = Clock::now();
        f();
        best = std::min(best, msSince(t));
    }
    return best;
}

// Adds the viewer's forms and the window measures to the bench. The base class is constructed
// first, so the toolkit and the application already exist in this constructor.
struct WindowBench : Bench {
    WindowBench() {
        registerViewerForms(*tk);
        CoreState& c = app.core;
        c.FrameWidth = tk->frameWidth();
        c.FrameHeight = tk->frameHeight();
        c.CaptionHeight = tk->captionHeight();
        c.MenuHeight = tk->menuHeight();
    }
    void show(const std::string& file) {
        // Made absolute because the entry keeps folder and name apart: a bare a.jpg would have no
        // parent folder. /p/a.jpg becomes "/p/" and "a.jpg".
        const std::filesystem::path path = std::filesystem::absolute(file);
        // Clears the whole entry, so nothing from an earlier show carries over into this one.
        app.viewer.CurrentEntry = {};
        app.viewer.CurrentEntry.folder = path.parent_path().string() + "/";
        app.viewer.CurrentEntry.fileName = path.filename().string();
        app.viewer.CurrentEntry.format = 2;
        SHOWCURRENT(app);
    }
};

// Sorts its own copy and needs at least one value; with 15 rounds it returns index 7, the true
// middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int window(const char* file) {
    WindowBench b;
    imglib::Library& lib = b.app.imaging.Loader.ImageLibrary;
    b.show(file); // creates the window
    // Decode and SHOWCURRENT side by side in each round: the ratio of a round is not disturbed
    // by a slow spell of the machine that spans both.
    constexpr int Rounds = 15;
    std::vector<double> decodes, shows, ratios;
    for (int i = 0; i < Rounds; ++i) {
        auto t = Clock::now();
        // The time includes freeing the decoded picture, not only decoding it.
        lib.DeleteDIB(lib.JPGtoDIB(file));
        decodes.push_back(msSince(t));
        t = Clock::now();
        b.show(file);
        shows.push_back(msSince(t));
        ratios.push_back(shows.back() / decodes.back());
    }
    // The two minima may come from different rounds, so their quotient can differ from the median
    // of the ratios, which always pairs times of one round.
    const double decodeMs = *std::min_element(decodes.begin(), decodes.end());
    const double showMs = *std::min_element(shows.begin(), shows.end());
    ImagingState& st = b.app.imaging;
    const double loadMs = bestOf3([&] {
        st.Load.SourceFileName = file;
        st.Load.LoadPurpose = 1;
        imaging::LOADBYNAME(b.app);
    });
    const double drawMs = bestOf3([&] {
        // Marks the image as new and drops the bitmaps of slots 0 and 5 before each pass, so a
        // pass cannot draw from what the previous one left there. The releases are inside the
        // measured time.
        st.Draw.NewImage = 1;
        imaging::releaseSlotBitmap(b.app, 0);
        imaging::releaseSlotBitmap(b.app, 5);
        imaging::VIEWDRAW(b.app);
    });
    const auto& h = st.Slots.Description[0].bmiHeader;
    std::printf("image window, %dx%d, best of %d rounds: plain decode %.1f ms, SHOWCURRENT %.1f ms "
                "(%.2fx; median of the rounds' ratios %.2fx), LOADBYNAME %.1f ms, VIEWDRAW at "
                "own size %.1f ms\n",
                h.biWidth, h.biHeight, Rounds, decodeMs, showMs, showMs / decodeMs, median(ratios),
                loadMs, drawMs);

    // The parts above were called directly, past the viewer; showing the file again gives the zoom
    // steps a regular starting point.
    b.show(file);
    double stepMs = 1e30, fitMs = 1e30, viewMs = 1e30;
    for (int i = 0; i < 3; ++i) {
        // Goes back to the smaller size outside the clock, so each pass times the same step: 2500
        // / 2381 is about 1.05, five percent larger.
        applyShownSize(b.app, 2381, 2381);
        auto t = Clock::now();
        applyShownSize(b.app, 2500, 2500);
        stepMs = std::min(stepMs, msSince(t));
        applyShownSize(b.app, 2381, 2381);
        // Sets the new size directly instead of through applyShownSize, so the window is still
        // fitted to 2381 when FITWINDOW starts and the whole change falls into its time.
        b.app.viewer.ShownWidth = b.app.viewer.ShownHeight = 2500;
        t = Clock::now();
        FITWINDOW(b.app);
        fitMs = std::min(fitMs, msSince(t));
        st.Draw.TargetWidth = st.Draw.TargetHeight = 2500;
        // Read after FITWINDOW, so the picture is drawn at the origin that holds for the new size.
        st.Draw.DrawX = b.app.viewer.X0;
        st.Draw.DrawY = b.app.viewer.Y0;
        // Here the release stays outside the clock, unlike in the drawing measurement above.
        imaging::releaseSlotBitmap(b.app, 5);
        t = Clock::now();
        imaging::VIEWDRAW(b.app);
        viewMs = std::min(viewMs, msSince(t));
    }
    std::printf("zoom step 2381 -> 2500: %.1f ms (FITWINDOW %.1f ms, VIEWDRAW %.1f ms)\n", stepMs,
                fitMs, viewMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "convert")
        return convert();
    if (mode == "thumb")
        return thumb();
    // A mode that needs a file but gets none fails its test and falls through to the usage text
    // and status 2.
    if (mode == "load" && argc > 2)
        return load(argv[2]);
    if (mode == "makejpeg" && argc > 2)
        return makeJpeg(argv[2]);
    if (mode == "window" && argc > 2)
        return window(argv[2]);
    std::fputs("usage: imaging_bench convert | thumb | load FILE.jpg | makejpeg OUT.jpg | "
               "window FILE.jpg\n",
               stderr);
    return 2;
}
