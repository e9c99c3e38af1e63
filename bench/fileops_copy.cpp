// Copy benchmark (not run by CI): 200 files of 5 MB copied by COPYMOVE into another folder on
// the same disk without questions, against `cp` of the same files, side by side in rounds.
//   fileops_copy [FOLDER]   works in FOLDER (default: the system's temporary folder)
#include "core/App.h"
#include "fileops/CopyMove.h"
#include "fileops/Forms.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; it hands cp the environment of the benchmark.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr std::size_t kBytes = 5u * 1000u * 1000u;
constexpr int kRounds = 4;

// Number 7 gives img007.jpg. The sources, the list entries and the arguments of cp all take their
// names from here, so they always agree.
std::string fileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "img%03d.jpg", i);
    return name;
}

void makeSources(const fs::path& folder) {
    fs::create_directories(folder);
    // The fixed seed gives the same bytes in every run, while each file differs from the others
    // because the generator runs on.
    std::mt19937 random(1);
    std::string bytes(kBytes, '\0');
    for (int i = 0; i < kFiles; ++i) {
        for (char& c : bytes)
            c = char(random());
        // The temporary stream is closed at the end of the statement, so each file is complete
        // before the next one is filled.
        std::ofstream(folder / fileName(i), std::ios::binary) << bytes;
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Builds a whole application around a scripted desk and fills the image list by hand instead of
// scanning. All of this happens before the clock starts, so only COPYMOVE is timed.
double copyWithLumicade(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    ui::ScriptedDesk desk;
    auto tk = ui::Toolkit::createForTests(desk);
    registerFileOpsForms(*tk);
    App app(*tk);
    for (int i = 0; i < kFiles; ++i) {
        ImageEntry& e = app.folders.ImageList[std::size_t(i)];
        e.folder = from.string() + "/";
        e.fileName = fileName(i);
        e.fileSize = std::int64_t(kBytes);
        e.mark = 1;
    }
    app.folders.ImageCount = kFiles;
    // The destination has to be queued before COPYMOVE runs: this is the only way the target
    // folder reaches it.
    desk.queueFolder(to.string());
    const auto start = std::chrono::steady_clock::now();
    COPYMOVE(app, kModeCopy, WinThumbs);
    return seconds(start);
}

double copyWithCp(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    std::vector<std::string> args{"cp"};
    for (int i = 0; i < kFiles; ++i)
        args.push_back((from / fileName(i)).string());
    args.push_back(to.string());
    // The pointers lead into the strings of args, so they are collected only once args is
    // complete; a later push_back could move the strings and leave them dangling.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // The time covers starting the process as well as the copying, up to the moment waitpid sees
    // it end.
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    const fs::path base =
        fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "lumicade-copy-bench";
    // Remains of an interrupted run are cleared before the sources are made.
    fs::remove_all(base);
    makeSources(base / "src");
    // Rounds alternate which copy goes first; each copy starts with nothing left to write back,
    // so that neither pays for the other.
    double oursTotal = 0, cpTotal = 0;
    for (int round = 0; round < kRounds; ++round) {
        double ours = 0, cp = 0;
        for (int turn = 0; turn < 2; ++turn) {
            ::sync();
            // Round 0 runs COPYMOVE first, round 1 cp, and so on; over four rounds each goes first
            // twice.
            if ((round + turn) % 2 == 0)
                ours = copyWithLumicade(base / "src", base / "ours");
            else
                cp = copyWithCp(base / "src", base / "cp");
        }
        // With both targets gone, the next round creates its files anew instead of overwriting
        // existing ones.
        fs::remove_all(base / "ours");
        fs::remove_all(base / "cp");
        std::printf("%d files of %zu bytes: COPYMOVE %.2f s, cp %.2f s, ratio %.2f\n", kFiles,
                    kBytes, ours, cp, ours / cp);
        oursTotal += ours;
        cpTotal += cp;
    }
    // This ratio is taken from the summed times, so a long round weighs more than a short one; it
    // is not the mean of the printed ratios.
    std::printf("all rounds: COPYMOVE %.2f s, cp %.2f s, ratio %.2f\n", oursTotal, cpTotal,
                oursTotal / cpTotal);
    fs::remove_all(base);
    return 0;
}
