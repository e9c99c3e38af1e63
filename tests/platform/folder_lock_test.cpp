#include "platform/FolderLock.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process holding the folder's lock until the test ends it.
class Holder {
public:
    Holder(const std::string& folder, int operation) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            flock(fd, operation);
            (void)!write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char byte;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~Holder() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = std::string(pattern) + "/";
        platform::setLockWaitLimit(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        platform::setLockWaitHook(nullptr);
        platform::setLockWaitLimit(std::chrono::seconds(5));
        rmdir(folder_.c_str());
    }
    std::string folder_;
};

using Kind = platform::FolderLock::Kind;

// A held lock is waited for up to the limit, then refused with the folder and its holder named;
// shared locks do not wait for each other.
TEST_F(FolderLockTest, AHeldLockIsRefusedAfterTheLimitNamingTheHolder) {
    {
        const Holder holder(folder_, LOCK_SH);
        EXPECT_NO_THROW(platform::FolderLock(folder_, Kind::Shared));
        try {
            platform::FolderLock lock(folder_, Kind::Exclusive);
            ADD_FAILURE() << "the lock was taken";
        } catch (const platform::FolderBusy& busy) {
            EXPECT_EQ(busy.code(), platform::ErrFolderBusy);
            EXPECT_EQ(busy.folder(), folder_);
            EXPECT_EQ(busy.holder().rfind(std::to_string(holder.pid()), 0), 0u) << busy.holder();
            EXPECT_NE(std::string(busy.what()).find(folder_), std::string::npos);
            EXPECT_FALSE(busy.endRequested());
        }
    }
    EXPECT_NO_THROW(platform::FolderLock(folder_, Kind::Exclusive)) << "free again";
}

// The hook sees the wait begin and end; its false ends the wait at once, as an end request.
TEST_F(FolderLockTest, TheWaitHookEndsTheWait) {
    platform::setLockWaitLimit(std::chrono::hours(1));
    int waits = 0;
    int ends = 0;
    platform::setLockWaitHook([&](const std::string& folder, bool ended) {
        EXPECT_EQ(folder, folder_);
        (ended ? ends : waits) += 1;
        return waits < 3;
    });
    const Holder holder(folder_, LOCK_EX);
    try {
        platform::FolderLock lock(folder_, Kind::Shared);
        ADD_FAILURE() << "the lock was taken";
    } catch (const platform::FolderBusy& busy) {
        EXPECT_TRUE(busy.endRequested());
    }
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(ends, 1);
}

} // namespace
