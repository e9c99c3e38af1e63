// Scan benchmarks (not run by CI):
//   tree   SCANTREE over a generated tree of 20,000 folders (a few image files in some) against
//          `find ROOT -type d` on the same tree, side by side in one run
//   files  SCANFILES on a folder of 10,000 files: time per 1,000 entries
//   folders_scan [tree|files] [FOLDER]   works in FOLDER (default: the system's temporary folder)
#include "core/App.h"
#include "folders/FolderScan.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program; find gets the environment of the benchmark through
// it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTop = 20, kMiddle = 20, kLeaves = 50; // 20 + 400 + 20,000 folders
constexpr int kFiles = 10000;
constexpr int kRuns = 3;

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// For example, prefix "picture", number 10 and suffix ".txt" give picture10.txt. Names longer than
// 63 characters would be cut off by snprintf.
std::string numbered(const char* prefix, int n, const char* suffix = "") {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d%s", prefix, n, suffix);
    return name;
}

// The callers write a single byte, so a file called photo.jpg has the name of a picture but no
// picture data. The stream closes at the end of the statement.
void touch(const fs::path& file, const char* bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every 40th leaf holds two pictures and a text file; every 7th a text file only.
int makeTree(const fs::path& root) {
    int folders = 0;
    for (int a = 0; a < kTop; ++a)
        for (int b = 0; b < kMiddle; ++b)
            for (int c = 0; c < kLeaves; ++c) {
                // For a = 1, b = 2, c = 3 this is t1/m2/leaf3; create_directories also makes the
                // two levels above when they do not exist yet.
                const fs::path leaf =
                    root / numbered("t", a) / numbered("m", b) / numbered("leaf", c);
                fs::create_directories(leaf);
                ++folders;
                // Numbers the leaves from 0 to 19,999 across the whole tree: a = 1, b = 2, c = 3
                // gives (1 * 20 + 2) * 50 + 3 = 1103. Multiples of 40 get pictures, which makes
                // 500 such leaves.
                const int n = (a * kMiddle + b) * kLeaves + c;
                if (n % 40 == 0) {
                    touch(leaf / "photo.jpg", "x");
                    touch(leaf / "scan.bmp", "x");
                }
                if (n % 7 == 0)
                    touch(leaf / "notes.txt", "x");
            }
    // The loop counted only the leaves, so the upper two levels are added: 20,000 + 20 + 400 =
    // 20,420. The root itself is not in the sum.
    return folders + kTop + kTop * kMiddle;
}

void enableAllFormats(App& app) {
    // Sets elements 1 to 23 and leaves element 0 alone; the container must hold at least 24
    // elements.
    std::fill(app.folders.LoaderAvailable.begin() + 1, app.folders.LoaderAvailable.begin() + 24, 1);
}

double timeFind(const fs::path& root) {
    // argv takes pointers to writable characters, so the words live in local strings that stay
    // alive past the spawn.
    std::string find = "find", path = root.string(), type = "-type", d = "d";
    char* argv[] = {find.data(), path.data(), type.data(), d.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child goes to /dev/null, so printing 20,000 paths to a terminal is no
    // part of the time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    // Destroyed before the result is tested, so both ways out release the actions.
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return secondsSince(start);
}

// The number of folders found is read after the time is taken and handed back through the
// reference.
double timeScanTree(App& app, const fs::path& root, std::size_t& found) {
    const auto start = std::chrono::steady_clock::now();
    SCANTREE(app, root.string());
    const double s = secondsSince(start);
    found = app.folders.FolderList.size();
    return s;
}

void benchTree(const fs::path& base) {
    const fs::path root = base / "tree";
    const int folders = makeTree(root);
    ui::ScriptedDesk desk;
    auto tk = ui::Toolkit::createForTests(desk);
    App app(*tk);
    enableAllFormats(app);
    timeFind(root); // both measured on a warm cache
    std::printf("SCANTREE over %d folders\n", folders);
    for (int run = 0; run < kRuns; ++run) {
        const double find = timeFind(root);
        std::size_t found = 0;
        const double scan = timeScanTree(app, root, found);
        // A ratio above 1 means that SCANTREE took longer than find in the same run.
        std::printf("  find -type d %.1f ms, SCANTREE %.1f ms (%zu folders with pictures), "
                    "ratio %.2f\n",
                    find * 1e3, scan * 1e3, found, scan / find);
    }
}

void benchFiles(const fs::path& base) {
    const fs::path folder = base / "files";
    fs::create_directories(folder);
    // Every tenth file is a text file: 1,000 of the 10,000 are .txt and 9,000 are .jpg.
    for (int i = 0; i < kFiles; ++i)
        touch(folder / numbered("picture", i, i % 10 == 0 ? ".txt" : ".jpg"), "x");
    ui::ScriptedDesk desk;
    auto tk = ui::Toolkit::createForTests(desk);
    App app(*tk);
    enableAllFormats(app);
    // The list is set by hand instead of by SCANTREE, so the count on the next line has to match
    // its single entry.
    app.folders.FolderList = {folder.string() + "/"};
    app.folders.FolderCount = 1;
    std::printf("SCANFILES on a folder of %d files\n", kFiles);
    // The limit is inclusive: four scans run and the last three are printed. A scan of 50 ms
    // prints 5.00 ms per 1,000 entries, as the time is divided by 10.
    for (int run = 0; run <= kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        SCANFILES(app);
        const double s = secondsSince(start);
        if (run > 0) // the first run warms the cache
            std::printf("  %.1f ms (%d pictures), %.2f ms per 1,000 entries\n", s * 1e3,
                        app.folders.ImageCount, s * 1e3 / (kFiles / 1000.0));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what != "" && what != "tree" && what != "files") {
        std::fputs("usage: folders_scan [tree|files] [FOLDER]\n", stderr);
        return 2;
    }
    const fs::path base =
        fs::path(argc > 2 ? argv[2] : fs::temp_directory_path().string()) / "lumicade-scan-bench";
    // Leftover files would add to the numbers the benchmarks announce, so the folder starts out
    // empty.
    fs::remove_all(base);
    // The two tests are negated: "files" skips the tree and "tree" skips the files, while anything
    // else that was let through above runs both.
    if (what != "files")
        benchTree(base);
    if (what != "tree")
        benchFiles(base);
    fs::remove_all(base);
    return 0;
}
