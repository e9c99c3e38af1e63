// Reduced decoding and the decode-ahead of thumbnail pages.
#include "ahead_fixture.h"
#include "folders/FolderScan.h"
#include "imaging/Slots.h"
#include "plugins/tga_files.h"
#include "thumbs/DecodeAhead.h"
#include "thumbs/ThumbPage.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace thumbstest {
namespace {

// Whether another thread of this process waits in its open of a pipe for a writer (where the
// kernel hides where threads wait, whether one is in an open at all).
bool aThreadWaitsForAWriter() {
    const std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::string where;
        std::ifstream(task.path() / "wchan") >> where;
        long call = -1;
        std::ifstream(task.path() / "syscall") >> call;
        if (where == "wait_for_partner" || ((where.empty() || where == "0") && call == SYS_openat))
            return true;
    }
    return false;
}

class DecodeAheadTest : public AheadFixture {
protected:
    struct Page {
        std::vector<std::string> names;
        std::vector<std::pair<int, int>> cells;
        std::vector<std::uint8_t> pixels; // slot 4: the page as drawn
        float pageCount = 0;
    };

    Page draw(int workers, int page) {
        app.thumbs.Ahead.reset();
        app.thumbs.DecodeWorkers = workers;
        showImages();
        if (page > 1) {
            app.thumbs.PageNumber = float(page);
            THUMBPAGE(app);
        }
        Page p;
        const int first = (page - 1) * app.thumbs.PerPage;
        for (int i = first; i < app.folders.ImageCount && i < first + app.thumbs.PerPage; ++i) {
            const ImageEntry& e = app.folders.ImageList[std::size_t(i)];
            p.names.push_back(e.fileName);
            p.cells.emplace_back(e.cellX, e.cellY);
        }
        p.pixels = app.imaging.Slots.PixelString[4];
        p.pageCount = app.thumbs.PageCount;
        return p;
    }
};

// The entry keeps what the file's header says, not the reduced picture's size.
TEST_F(DecodeAheadTest, EntryTakesTheFilesHeaderAfterAReducedDecode) {
    writeJpeg("big.jpg", 0x3366CC, 1200, 900);
    platform::BitmapInfo header{};
    ASSERT_EQ(app.imaging.Loader.ImageLibrary.headerOf(images.folder() + "big.jpg", header), 0u);
    for (int workers : {0, 3}) {
        app.thumbs.Ahead.reset();
        app.thumbs.DecodeWorkers = workers;
        showImages();
        const ImageEntry& e = app.folders.ImageList[0];
        EXPECT_EQ(app.imaging.Slots.Description[0].bmiHeader.biWidth, 150) << workers; // 1/8
        EXPECT_EQ(e.width, header.bmiHeader.biWidth);
        EXPECT_EQ(e.height, header.bmiHeader.biHeight);
        EXPECT_EQ(e.bitCount, header.bmiHeader.biBitCount);
        EXPECT_EQ(e.xPelsPerMeter, 2835);
        EXPECT_EQ(e.yPelsPerMeter, 2835);
    }
}

// With a corrupt JPEG in the middle, both pages look and end the same with and without workers.
TEST_F(DecodeAheadTest, PagesEqualTheSequentialDrawingCellForCell) {
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        const bool jpeg = i % 3 != 0;
        std::snprintf(name, sizeof name, "f%02d.%s", i, jpeg ? "jpg" : "bmp");
        if (i == 5)
            writeBytes(name, std::string("\xFF\xD8\xFF\xE0 broken", 11));
        else if (jpeg)
            writeJpeg(name, ui::ColorRef(0x204060 + 0x030507 * i), 400 + 8 * i, 300);
        else
            writeBitmap(name, ui::ColorRef(0x605040 + 0x010203 * i));
    }
    for (int page : {1, 2}) {
        const Page sequential = draw(0, page);
        const Page ahead = draw(4, page);
        ASSERT_FALSE(sequential.pixels.empty());
        EXPECT_EQ(ahead.names, sequential.names) << page;
        EXPECT_EQ(ahead.cells, sequential.cells) << page;
        EXPECT_EQ(ahead.pageCount, sequential.pageCount) << page;
        EXPECT_TRUE(ahead.pixels == sequential.pixels) << "page " << page;
    }
    EXPECT_EQ(app.folders.ImageCount, 29);
    EXPECT_EQ(app.folders.ImageList[4].fileName, "f06.bmp");
}

// A picture decoded before the file changed is not used.
TEST_F(DecodeAheadTest, AChangedFileIsDecodedAgain) {
    writeJpeg("a.jpg", 0x0000FF, 64, 48);
    const std::string path = images.folder() + "a.jpg";
    thumbs::DecodeAhead ahead(app.imaging.Loader.ImageLibrary, thumbs::ThumbCache(), 2);
    const thumbs::DecodeJob job{path, 2, 80, 70};
    ahead.plan({job});
    const thumbs::DecodeResult first = ahead.take(job);
    ASSERT_EQ(first.picture.status, 0u);
    ahead.plan({job});
    writeJpeg("a.jpg", 0xFF0000, 96, 48); // a new size while its picture may be waiting
    const thumbs::DecodeResult second = ahead.take(job);
    ASSERT_EQ(second.picture.status, 0u);
    EXPECT_EQ(second.picture.fileHeader.biWidth, 96);
    EXPECT_EQ(second.stamp, thumbs::stampOf(path));
    // Work that was planned and not taken is dropped by the next plan.
    ahead.plan({job});
    ahead.plan({});
    EXPECT_EQ(ahead.take(job).picture.fileHeader.biWidth, 96);
}

// Progressive files hold all their coefficients while they decode: with a budget below any one
// decode they go one at a time, whether a worker or the page itself decodes them.
TEST_F(DecodeAheadTest, ABudgetBelowEveryDecodeStillGivesEveryPicture) {
    std::vector<thumbs::DecodeJob> jobs;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        writeJpeg(name, ui::ColorRef(0x102030 * (i + 1)), 640 + 8 * i, 480, true);
        jobs.push_back({images.folder() + name, 2, 80, 70});
    }
    std::size_t coefficients = 0;
    platform::BitmapInfo header{};
    app.imaging.Loader.ImageLibrary.headerOf(jobs[0].path, header, &coefficients);
    EXPECT_GE(coefficients, std::size_t(640 * 480 * 2)); // 128 bytes a block of the grey alone
    for (unsigned workers : {1u, 4u}) {
        thumbs::DecodeAhead ahead(app.imaging.Loader.ImageLibrary, thumbs::ThumbCache(), workers,
                                  1);
        ahead.plan(jobs);
        for (int i = 0; i < 8; ++i) {
            const thumbs::DecodeResult r = ahead.take(jobs[std::size_t(i)]);
            ASSERT_EQ(r.picture.status, 0u) << i;
            EXPECT_EQ(r.picture.fileHeader.biWidth, 640 + 8 * i);
        }
    }
}

// A decode that cannot be stopped (a named pipe that is held open with nothing written) is given
// up at its limit: the page gets a failure for it and goes on with its other files; the stuck
// decode's end is thrown away.
TEST_F(DecodeAheadTest, ADecodePastItsTimeLimitIsGivenUpAndThePageGoesOn) {
    writeJpeg("good.jpg", 0x00FF00, 64, 48);
    const std::string pipe = images.folder() + "stuck.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const thumbs::DecodeJob stuck{pipe, 2, 80, 70};
    const thumbs::DecodeJob good{images.folder() + "good.jpg", 2, 80, 70};
    const thumbs::TimeLimits limits{std::chrono::milliseconds(0), std::chrono::hours(1)};
    thumbs::DecodeAhead ahead(app.imaging.Loader.ImageLibrary, thumbs::ThumbCache(), 1,
                              thumbs::DecodeAhead::DefaultBudget, limits);
    // The worker decodes the good file first: under the limit of no time at all the page's thread
    // could decode nothing itself.
    ahead.plan({good, stuck});
    // The worker's decode stays in its open of the pipe for as long as no writer comes.
    while (!aThreadWaitsForAWriter())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ahead.take(stuck).picture.status, imglib::ErrTooLarge);
    EXPECT_EQ(ahead.take(good).picture.status, 0u);
    // A writer lets the worker's open end, so that the decode-ahead can stop it.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0);
    ::close(writer);
}

// Once the page's time is spent it decodes nothing more itself.
TEST_F(DecodeAheadTest, APageWhoseTimeIsSpentDecodesNoMore) {
    writeJpeg("a.jpg", 0x0000FF, 64, 48);
    const thumbs::DecodeJob job{images.folder() + "a.jpg", 2, 80, 70};
    const struct {
        std::chrono::milliseconds page;
        std::uint32_t status;
    } cases[] = {{std::chrono::hours(1), 0u}, {std::chrono::milliseconds(0), imglib::ErrTooLarge}};
    for (const auto& c : cases) {
        thumbs::DecodeAhead ahead(app.imaging.Loader.ImageLibrary, thumbs::ThumbCache(), 0,
                                  thumbs::DecodeAhead::DefaultBudget,
                                  {std::chrono::hours(1), c.page});
        ahead.plan({job});
        EXPECT_EQ(ahead.take(job).picture.status, c.status) << c.page.count();
    }
}

// A file the page's thread decodes itself (a plug-in that is not thread-safe) has the same time
// limits: past the file's or the page's, its decode stops at the next rows it reports and the
// file is left off the page as undecodable.
TEST_F(DecodeAheadTest, APageThreadPluginDecodePastItsTimeIsGivenUp) {
    std::filesystem::copy_file(LUMICADE_PROGRAM_DIR "ifTGA.spi", program.folder() + "ifTGA.spi");
    PLUGCHECK(app);
    tgatest::TgaSpec tall; // 64 rows or more: the plug-in reports its rows
    tall.width = 8;
    tall.height = 128;
    tall.pixels.assign(std::size_t(tall.width * tall.height), 0x336699);
    const tgatest::Bytes file = tgatest::makeTga(tall);
    writeBytes("tall.tga", std::string(file.begin(), file.end()));
    writeBitmap("plain.bmp", 0x00FF00); // read without a stop: the page is never empty
    using std::chrono::hours, std::chrono::milliseconds;
    const struct {
        thumbs::TimeLimits limits;
        bool shown;
    } cases[] = {
        {{hours(1), hours(1)}, true},
        {{milliseconds(0), hours(1)}, false},
        {{hours(1), milliseconds(0)}, false},
    };
    for (const auto& c : cases) {
        app.thumbs.DecodeWorkers = 1;
        app.thumbs.Ahead = std::make_shared<thumbs::DecodeAhead>(
            app.imaging.Loader.ImageLibrary, thumbs::ThumbCache(""), 1,
            thumbs::DecodeAhead::DefaultBudget, c.limits);
        showImages();
        EXPECT_EQ(app.folders.ImageCount, c.shown ? 2 : 1) << c.limits.file.count();
    }
}

// The decodes run ahead may hold a quarter of the memory the machine has available, within
// bounds: a small machine still decodes side by side, a large one keeps to a laptop's share.
TEST(DecodeBudget, IsAQuarterOfTheAvailableMemoryWithinBounds) {
    constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
    const struct {
        std::uint64_t available;
        std::size_t budget;
    } cases[] = {
        {0, thumbs::DecodeAhead::DefaultBudget},
        {400 * MiB, thumbs::DecodeAhead::DefaultBudget},
        {800 * MiB, 200 * MiB},
        {std::uint64_t(64) << 30, thumbs::DecodeAhead::MaxBudget},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbs::DecodeAhead::budgetFor(c.available), c.budget) << c.available;
}

} // namespace
} // namespace thumbstest
