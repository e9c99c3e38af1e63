/*
 * Runs the comment command inside the test process, with an argument list and two string streams
 * in place of a terminal, and checks its exit status, its output and what reaches the store. One
 * argument prints a comment and two store one; status 0 means done, 2 wrong usage and 1 a refusal
 * or failure explained on the error stream. The last test forks a child that holds the folder's
 * lock, to see the command give up waiting.
 */
#include "info/CommentStore.h"
#include "info/CommentTool.h"
#include "platform/FolderLock.h"
#include "support/TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CommentCommandTest : public ::testing::Test {
protected:
    // Both streams are emptied first, so an expectation sees the output of the latest command
    // alone.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return COMMENTCOMMAND(store, args, out, err);
    }

    // Declared before dir and store, whose initialisers read it.
    testsupport::TempFolder temp{"commentcmd"};
    fs::path dir = temp.path();
    std::string store = temp.folder();
    std::ostringstream out, err;
};

TEST_F(CommentCommandTest, StoresPrintsAndEmptiesThroughTheStore) {
    EXPECT_EQ(run({"/pics/a.jpg", "夕焼け"}), 0);
    EXPECT_EQ(COMMENTLOAD(CommentState{store}, "/pics/a.jpg"), "夕焼け");
    EXPECT_EQ(run({"/pics/a.jpg"}), 0);
    EXPECT_EQ(out.str(), "夕焼け\n");
    // An empty second argument empties the comment, while leaving it out asks for printing. An
    // emptied comment and one never stored both print a bare newline.
    EXPECT_EQ(run({"/pics/a.jpg", ""}), 0);
    EXPECT_EQ(run({"/pics/a.jpg"}), 0);
    EXPECT_EQ(out.str(), "\n");
    EXPECT_EQ(run({"/pics/none.jpg"}), 0);
    EXPECT_EQ(out.str(), "\n");
}

TEST_F(CommentCommandTest, RelativePathsAreKeyedByTheirFullPath) {
    // The working folder belongs to the whole process, so it is put back before any expectation
    // runs. Neither sub nor b.png exists, so the full path has to be formed without them.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const int status = run({"./sub/../b.png", "relative"});
    fs::current_path(before);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(COMMENTLOAD(CommentState{store}, (dir / "b.png").string()), "relative");
}

TEST_F(CommentCommandTest, MisuseAndRefusalsAreReported) {
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"/a", "b", "c"}), 2);
    EXPECT_NE(err.str().find("usage"), std::string::npos);
    const std::string tooLong = "/" + std::string(300, 'x');
    EXPECT_EQ(run({tooLong, "text"}), 1);
    EXPECT_EQ(err.str(), commentNotice(CommentResult::KeyRefused, tooLong)->title + ": " +
                             commentNotice(CommentResult::KeyRefused, tooLong)->text + "\n");
    store = (dir / "missing").string() + "/";
    EXPECT_EQ(run({"/pics/a.jpg", "nowhere to go"}), 1);
    EXPECT_FALSE(err.str().empty());
}

// Another program keeps the store's folder locked: both a read and a write give up after the
// wait with a message that says why, and a non-zero status.
TEST_F(CommentCommandTest, AStoreLockedElsewhereEndsTheCommandWithItsReason) {
    EXPECT_EQ(run({"/pics/a.jpg", "kept"}), 0);
    // The child writes its byte only once flock has returned, so the parent's blocking read ends
    // with the lock surely held.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        flock(open(store.c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
        (void)!write(ready[1], "x", 1);
        // The lock lasts as long as the child's descriptor is open, so the child sleeps here until
        // it is killed.
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    platform::setLockWaitLimit(std::chrono::milliseconds(100));
    const std::vector<std::vector<std::string>> commands = {{"/pics/a.jpg"},
                                                            {"/pics/a.jpg", "changed"}};
    for (const auto& command : commands) {
        EXPECT_EQ(run(command), 1);
        EXPECT_NE(err.str().find("locked by process " + std::to_string(holder)), std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(store), std::string::npos);
    }
    platform::setLockWaitLimit(std::chrono::seconds(5));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // The kernel dropped the lock with the child. Reading "kept" shows that the refused write
    // changed nothing.
    EXPECT_EQ(run({"/pics/a.jpg"}), 0);
    EXPECT_EQ(out.str(), "kept\n");
}

} // namespace
