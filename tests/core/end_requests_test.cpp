// Ends from outside the windows: the end signals run the folder window's close on the main loop,
// and a broken display connection still saves the selection and removes the work files.
#include "CoreFixture.h"
#include "core/EndRequests.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
#include "core/Startup.h"
#include "folders/FolderScan.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

struct EndFixture : CoreFixture {
    EndFixture() {
        writeBytes(home / "photos/a.bmp", tinyBmp());
        writeBytes(home / "photos/trip/b.bmp", tinyBmp());
        STARTUP(app, program.folder());
        app.folders.FolderIndex = 1;
        writeBytes(app.folders.Work.workIn, "in");
        writeBytes(app.folders.Work.workOut, "out");
    }
    // The scans made folders of the fixture the current one; they go with it.
    ~EndFixture() { fs::current_path(fs::temp_directory_path()); }
    // The selected index the list file holds.
    int storedSelection() const {
        std::ifstream in(program / "FOLFIL.dat", std::ios::binary);
        char b[2] = {};
        in.read(b, 2);
        return b[0] | (b[1] << 8);
    }
    bool workFilesLeft() const {
        return fs::exists(app.folders.Work.workIn) || fs::exists(app.folders.Work.workOut);
    }
};

TEST(EndRequests, EachEndSignalEndsTheProgramAsTheFolderWindowsClose) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EndFixture f;
        catchEndRequests(f.app);
        EXPECT_EQ(f.passesUntilEnd(), -1) << "nothing asked the program to end yet";
        std::raise(signal);
        EXPECT_EQ(f.passesUntilEnd(), 0) << signal;
        EXPECT_EQ(f.storedSelection(), 1) << signal;
        EXPECT_FALSE(f.workFilesLeft()) << signal;
    }
}

TEST(EndRequests, AnEndSignalGivesASearchUp) {
    EndFixture f;
    f.app.core.EndRequested = true;
    EXPECT_EQ(SCANTREE(f.app, f.home.path()), SearchOutcome::GivenUp);
    EXPECT_EQ(f.app.folders.FolderCount, 2);
}

TEST(EndRequests, ALostDisplayStillSavesTheSelectionAndLeavesNothingBehind) {
    EndFixture f;
    endWithoutDisplay(f.app);
    EXPECT_EQ(f.storedSelection(), 1);
    EXPECT_FALSE(f.workFilesLeft());
}

} // namespace
