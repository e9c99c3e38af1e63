/*
 * Checks the search of a whole folder tree for folders that hold images. SCANTREE walks the tree
 * level by level, reports each folder through a callback, sorts what it found and only then
 * replaces the folder list, so a search that finds nothing or is given up leaves the old list in
 * place. File errors go to the OnFileError handler, whose answer ends the search or repeats the
 * failed folder. Two helper classes provoke failures by changing process-wide state, and undo that
 * in their destructors.
 */
#include "FolderFixture.h"
#include "folders/FolderScan.h"
#include "platform/Error.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class ScanTree : public folderstest::FolderFixture {
protected:
    // Keeps only the reported folders that hold images. The paths come without the closing slash
    // that the entries of FolderList carry.
    SearchOutcome search(const std::string& root) {
        progress.clear();
        return SCANTREE(app(), root, [this](const std::string& f, bool holdsImages) {
            if (holdsImages)
                progress.push_back(f);
        });
    }
    std::vector<std::string> progress;
};

TEST_F(ScanTree, FindsFoldersLevelByLevelAndSortsThemIgnoringCase) {
    tree.file("s/abc/deep/x.jpg");
    tree.file("s/ABD/a.png");
    tree.file("s/m/n/o/p.gif");
    tree.file("s/top.bmp");
    tree.file("s/Abe/q.tga"); // counts even without its plug-in
    // An empty image file is enough for its folder to count here, although the scan of a single
    // folder does not list such a file.
    tree.file("s/zero/a.bmp", "");
    tree.file("s/work/WK@IN_F1.BMP");
    tree.file("s/none/readme.txt");
    tree.file("s/dots/photo.2005.jpg");
    std::string s = tree.path("s");
    ASSERT_EQ(search(s), SearchOutcome::Found);
    // With case ignored, "abc/deep" comes before "ABD" and "Abe"; a plain byte comparison would
    // put the capitals first.
    EXPECT_EQ(st().FolderList,
              (std::vector<std::string>{s + "/", s + "/abc/deep/", s + "/ABD/", s + "/Abe/",
                                        s + "/dots/", s + "/m/n/o/", s + "/zero/"}));
    EXPECT_EQ(st().FolderCount, 7);
    EXPECT_EQ(app().core.OperationCode, 2);

    // Progress: by level, whatever the order inside a level.
    auto depth = [](const std::string& p) { return std::count(p.begin(), p.end(), '/'); };
    ASSERT_EQ(progress.size(), 7u);
    EXPECT_EQ(progress.front(), s);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                               [&](auto& a, auto& b) { return depth(a) < depth(b); }));
}

TEST_F(ScanTree, RecycleBinsAndHiddenFoldersAreNotEnteredUnlessPicked) {
    tree.file("s/RECYCLED/a.jpg");
    tree.file("s/Recycled/a.jpg");
    tree.file("s/recycled/a.jpg");
    tree.file("s/Recycler/a.jpg");
    tree.file("s/ReCycled/a.jpg");
    tree.file("s/.cache/thumbnails/large/0123.png");
    tree.file("s/.local/share/Trash/files/old.jpg");
    tree.file("s/.../a.jpg");
    std::string s = tree.path("s");
    ASSERT_EQ(search(s), SearchOutcome::Found);
    // Three spellings are skipped: RECYCLED, Recycled and recycled. "ReCycled" and "Recycler" are
    // ordinary folders. Names that begin with a dot are skipped too, even "...".
    EXPECT_EQ(st().FolderList, (std::vector<std::string>{s + "/ReCycled/", s + "/Recycler/"}));

    // The rule applies to folders met on the way, not to the starting folder, so a hidden folder
    // that was picked is searched.
    ASSERT_EQ(search(s + "/.cache"), SearchOutcome::Found);
    EXPECT_EQ(st().FolderList, std::vector<std::string>{s + "/.cache/thumbnails/large/"});
}

TEST_F(ScanTree, LinksToFoldersAreFollowedAndEachFolderSearchedOnce) {
    tree.file("outside/b.jpg");
    tree.file("s/a.jpg");
    tree.folder("s/sub");
    tree.link(tree.path("outside"), "s/Pictures");
    // This link lies one level deeper than "Pictures" and leads to the same folder, which has been
    // searched by then, so it adds no entry.
    tree.link(tree.path("outside"), "s/sub/again");
    tree.link(tree.path("s"), "s/sub/loop");
    tree.link(tree.path("nowhere"), "s/dangling");
    std::string s = tree.path("s");
    ASSERT_EQ(search(s), SearchOutcome::Found);
    // The link one level up is met first; the loop back to s ends there.
    EXPECT_EQ(st().FolderList, (std::vector<std::string>{s + "/", s + "/Pictures/"}));
}

// Permission checks bite only for a user other than root: as root the search runs under the
// effective user "nobody" (the tree is made readable for it).
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const std::string& root) {
        if (::geteuid() != 0)
            return;
        ::chmod(root.c_str(), 0755);
        switched_ = ::seteuid(65534) == 0;
        // Stays false for a user who is not root, since no switch is needed then; only a refused
        // switch counts as failed.
        failed_ = !switched_;
    }
    ~AsOrdinaryUser() {
        // Going back works because seteuid changed only the effective user and the process is
        // still root underneath.
        if (switched_)
            (void)::seteuid(0);
    }
    bool failed() const { return failed_; }

private:
    bool switched_ = false;
    bool failed_ = false;
};

TEST_F(ScanTree, UnreadableFoldersArePassedOverSilently) {
    // Mode 0 shuts off the folder itself and also "inner" below it, which cannot be reached
    // through it.
    tree.file("s/closed/a.jpg");
    tree.file("s/closed/inner/b.jpg");
    tree.file("s/locked/c.jpg");
    tree.file("s/open/d.jpg");
    ::chmod(tree.path("s/closed").c_str(), 0);
    ::chmod(tree.path("s/locked").c_str(), 0644); // readable, but cannot be entered
    std::string s = tree.path("s");
    SearchOutcome outcome;
    {
        // The block limits the switch to the search. The destructor restores the user at its end,
        // and also when the skip returns early.
        AsOrdinaryUser user(tree.root());
        if (user.failed())
            GTEST_SKIP() << "running as root without the right to change the effective user";
        outcome = search(s);
    }
    ASSERT_EQ(outcome, SearchOutcome::Found);
    EXPECT_EQ(st().FolderList, std::vector<std::string>{s + "/open/"});
}

TEST_F(ScanTree, NothingFoundKeepsThePreviousList) {
    st().FolderList = {"/old/"};
    st().FolderCount = 1;
    tree.file("s/a/readme.txt");
    EXPECT_EQ(search(tree.path("s")), SearchOutcome::NothingFound);
    // A starting folder that does not exist counts as nothing found, not as a failure.
    EXPECT_EQ(search(tree.path("missing")), SearchOutcome::NothingFound);
    EXPECT_EQ(st().FolderList, std::vector<std::string>{"/old/"});
    EXPECT_EQ(st().FolderCount, 1);
}

// Runs with the process's descriptor limit at the lowest free descriptor, so that opening a
// folder fails until the limit is given back. The sanitizers need descriptors for their first
// look at a type, so the failing path is walked once beforehand.
class DescriptorStarvation {
public:
    explicit DescriptorStarvation(const std::function<void()>& warmUp) {
        warmUp();
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // dup returns the lowest free descriptor. If that is 5, then 0 to 4 are in use, and a
        // limit of 5 allows no number above 4, so the next open fails.
        int lowest = ::dup(0);
        ::close(lowest);
        rlimit starved = saved_;
        // Only the soft limit is lowered. The hard limit keeps its value, which lets release()
        // raise the soft one again without special rights.
        starved.rlim_cur = rlim_t(lowest);
        ::setrlimit(RLIMIT_NOFILE, &starved);
    }
    ~DescriptorStarvation() { release(); }
    // May be called more than once: it sets the same saved limit each time, so the destructor does
    // no harm after an early release.
    void release() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(ScanTree, AFailureGivenUpByTheHandlerKeepsThePreviousList) {
    st().FolderList = {"/old/"};
    st().FolderCount = 1;
    tree.file("s/a.jpg");
    int calls = 0;
    st().OnFileError = [&](const platform::PlatformError&) {
        ++calls;
        return ErrorAnswer::GiveUp;
    };
    SearchOutcome outcome;
    {
        // The warm-up search runs with the handler already set, but a missing folder does not
        // reach it, so the one call counted below comes from the starved search. The block gives
        // the limit back before the checks run.
        DescriptorStarvation starved([&] { search(tree.path("missing")); });
        outcome = search(tree.path("s"));
    }
    EXPECT_EQ(outcome, SearchOutcome::GivenUp);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(st().FolderList, std::vector<std::string>{"/old/"});
    EXPECT_EQ(st().FolderCount, 1);
}

TEST_F(ScanTree, RetryRunsTheFailedFolderAgain) {
    tree.file("s/a.jpg");
    DescriptorStarvation starved([&] { search(tree.path("missing")); });
    int calls = 0;
    st().OnFileError = [&](const platform::PlatformError&) {
        ++calls;
        // The limit must be restored before Retry is answered, or the second attempt at the folder
        // would fail like the first.
        starved.release();
        return ErrorAnswer::Retry;
    };
    ASSERT_EQ(search(tree.path("s")), SearchOutcome::Found);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(st().FolderList, std::vector<std::string>{tree.path("s") + "/"});
}

// The selection sort as the list's order is defined, step by step.
std::vector<std::string> plainSelectionSort(std::vector<std::string> v) {
    // Changes only a to z and leaves other bytes as they are, including those of "é". Folding to
    // capitals matters for "_", which sorts after the capitals but before the small letters.
    auto upper = [](std::string s) {
        for (char& c : s)
            c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        return s;
    };
    // Written as i + 1 < size so that an empty list ends the loop at once; size - 1 would wrap
    // round to a huge number.
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            if (upper(v[j]) < upper(v[m]))
                m = j;
        }
        // The swap can carry an entry past its equals, so the sort is not stable: /b/, /B/, /a/
        // first swaps /b/ with /a/ and ends as /a/, /B/, /b/, where a stable sort would keep /b/
        // before /B/. sortFolders must give this same order.
        std::swap(v[i], v[m]);
    }
    return v;
}

TEST(SortFolders, MatchesTheSelectionSortAlsoForNamesEqualButForCase) {
    // The fixed seed makes the rounds the same on each run. Lengths run from 0 to 11, so empty
    // lists, single entries and repeated names all come into play.
    std::mt19937 random(7);
    const std::vector<std::string> pool{"/a/",  "/A/", "/b/", "/B/", "/ab/", "/aB/",
                                        "/Ab/", "/_/", "/~/", "/é/", "/z/"};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> v(random() % 12);
        for (auto& s : v)
            s = pool[random() % pool.size()];
        std::vector<std::string> sorted = v;
        sortFolders(sorted);
        ASSERT_EQ(sorted, plainSelectionSort(v)) << round;
    }
}

} // namespace
