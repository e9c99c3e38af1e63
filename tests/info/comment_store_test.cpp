/*
 * Checks the comment store from two sides: through its calls for saving, loading, renaming,
 * dropping and checking, and through the raw bytes of its files. FILNM_LNG holds a two-byte key
 * length per record, COM_DIR a five-byte header and 265-byte records, and the COM_DAT files the
 * texts those records point into. Small helpers build expected contents by hand, so the format is
 * tested apart from the code that writes it. Later tests fork children that are stopped or killed
 * during a change, after which the parent uses the store again and expects it to recover.
 */
#include "info/CommentStore.h"
#include "info/CommentStoreCommit.h"
#include "platform/Error.h"
#include "support/TempFolder.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class CommentStoreTest : public ::testing::Test {
protected:
    // A file that does not exist reads as an empty vector, so a missing file and an empty one look
    // alike here; files() tells them apart.
    Bytes bytesOf(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void writeBytes(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Lists folders as well as files, and in sorted order, so two listings can be compared or
    // walked side by side.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    CommentResult save(const std::string& path, const std::string& text) {
        return COMMENTSAVE(store_, path, text);
    }
    std::string load(const std::string& path) { return COMMENTLOAD(store_, path); }

    // Must stay ahead of dir_ and store_, which are initialised from it in order of declaration.
    testsupport::TempFolder temp_{"comments"};
    fs::path dir_ = temp_.path();
    CommentState store_{temp_.folder()};
};

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Writes the low byte first, whatever the machine's own order: 11 becomes 0B 00 00 00.
void appendI32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// One expected record of COM_DIR. The digit names the data file, and offset and length count bytes
// within that file, not across all of them.
struct RecordBytes {
    std::string keyField; // the field's bytes up to where zeros begin
    char digit;
    std::uint32_t offset;
    std::uint32_t length;
};

// Builds a whole COM_DIR: the digit of the current data file, that file's length, then the
// records. Two records make 5 + 2 * 265 = 535 bytes.
Bytes directory(char digit, std::uint32_t current, const std::vector<RecordBytes>& records) {
    Bytes b{static_cast<std::uint8_t>(digit)};
    appendI32(b, current);
    for (const auto& r : records) {
        // The field is 256 bytes padded with zeros. The copy below has no bound of its own, so
        // keyField may hold at most 256 bytes.
        Bytes key(256, 0);
        std::copy(r.keyField.begin(), r.keyField.end(), key.begin());
        b.insert(b.end(), key.begin(), key.end());
        b.push_back(static_cast<std::uint8_t>(r.digit));
        appendI32(b, r.offset);
        appendI32(b, r.length);
    }
    return b;
}

// One 16-bit entry per record, low byte first: {8, 11} becomes 08 00 0B 00.
Bytes lengths(std::initializer_list<std::uint16_t> values) {
    Bytes b;
    for (auto v : values) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return b;
}

// Each step changes the store; the three files must then hold exactly these bytes.
TEST_F(CommentStoreTest, FilesHoldTheDocumentedBytesAfterEachStep) {
    const std::string kanji = "漢字"; // six UTF-8 bytes
    struct Step {
        const char* what;
        std::function<void()> run;
        Bytes lengthFile;
        Bytes dirFile;
        std::string data0;
    };
    // Each step starts from the files the one before left, so their order matters. Shortening
    // "hello" to "hi" moves the second text from offset 5 to 2 and the total from 11 to 8.
    // Renaming writes the 8 bytes of "/p/s.gif" and a NUL over the 11 of "/p/long.png", which
    // leaves "ng" behind. Keys with an inner NUL are built with an explicit length, since a plain
    // literal would end at it.
    const std::vector<Step> steps = {
        {"first comment ever", [&] { save("/p/a.jpg", "hello"); }, lengths({8}),
         directory('0', 5, {{"/p/a.jpg", '0', 0, 5}}), "hello"},
        {"second comment appended", [&] { save("/p/long.png", kanji); }, lengths({8, 11}),
         directory('0', 11, {{"/p/a.jpg", '0', 0, 5}, {"/p/long.png", '0', 5, 6}}),
         "hello" + kanji},
        {"shorter text shifts the later one", [&] { save("/p/a.jpg", "hi"); }, lengths({8, 11}),
         directory('0', 8, {{"/p/a.jpg", '0', 0, 2}, {"/p/long.png", '0', 2, 6}}), "hi" + kanji},
        {"emptied comment is one NUL", [&] { save("/p/a.jpg", ""); }, lengths({8, 11}),
         directory('0', 7, {{"/p/a.jpg", '0', 0, 1}, {"/p/long.png", '0', 1, 6}}),
         std::string(1, '\0') + kanji},
        {"rename keeps the old key's leftovers",
         [&] { COMMENTRENAME(store_, "/p/long.png", "/p/s.gif"); }, lengths({8, 8}),
         directory('0', 7, {{"/p/a.jpg", '0', 0, 1}, {std::string("/p/s.gif\0ng", 11), '0', 1, 6}}),
         std::string(1, '\0') + kanji},
        {"drop clears the first byte only", [&] { COMMENTDROP(store_, "/p/a.jpg"); },
         lengths({8, 8}),
         directory('0', 7,
                   {{std::string("\0p/a.jpg", 8), '0', 0, 1},
                    {std::string("/p/s.gif\0ng", 11), '0', 1, 6}}),
         std::string(1, '\0') + kanji},
        {"a released path gets a new record", [&] { save("/p/a.jpg", "new"); }, lengths({8, 8, 8}),
         directory('0', 10,
                   {{std::string("\0p/a.jpg", 8), '0', 0, 1},
                    {std::string("/p/s.gif\0ng", 11), '0', 1, 6},
                    {"/p/a.jpg", '0', 7, 3}}),
         std::string(1, '\0') + kanji + "new"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(bytesOf("FILNM_LNG"), step.lengthFile);
        EXPECT_EQ(bytesOf("COM_DIR"), step.dirFile);
        EXPECT_EQ(bytesOf("COM_DAT0"), bytes(step.data0));
        // The exact set also shows that no second data file was begun.
        EXPECT_EQ(files(), (std::set<std::string>{"FILNM_LNG", "COM_DIR", "COM_DAT0"}))
            << "temporary files left behind";
    }
}

TEST_F(CommentStoreTest, WhatIsStoredAndWhatIsNot) {
    EXPECT_EQ(save("/p/a.jpg", ""), CommentResult::NothingStored);
    EXPECT_TRUE(files().empty()) << "an empty comment where none was creates no store";
    EXPECT_EQ(load("/p/a.jpg"), "");
    // No record at all, unlike an emptied comment, whose record can still be found below.
    EXPECT_FALSE(COMMENTFIND(store_, "/p/a.jpg"));

    EXPECT_EQ(save("/p/a.jpg", "text"), CommentResult::Stored);
    EXPECT_EQ(save("/p/a.jpg", "text"), CommentResult::NothingStored);
    EXPECT_EQ(save("/p/j.jpg", "青い空"), CommentResult::Stored);
    EXPECT_EQ(save("/p/j.jpg", "青い空"), CommentResult::NothingStored) << "bytes above 0x7F";
    EXPECT_EQ(save("/p/b.jpg", ""), CommentResult::NothingStored);
    EXPECT_FALSE(COMMENTFIND(store_, "/p/b.jpg"));

    EXPECT_EQ(save("/p/a.jpg", ""), CommentResult::Stored);
    EXPECT_EQ(load("/p/a.jpg"), "") << "one NUL byte reads as empty";
    // The result is an optional record number, so 0 here means the first record and not "absent".
    EXPECT_EQ(COMMENTFIND(store_, "/p/a.jpg"), 0) << "the emptied record stays";
    EXPECT_EQ(save("/p/a.jpg", ""), CommentResult::NothingStored) << "already empty";

    EXPECT_EQ(save("/p/A.jpg", "upper"), CommentResult::Stored);
    EXPECT_EQ(load("/p/A.jpg"), "upper");
    EXPECT_EQ(load("/p/a.jpg"), "") << "letter case makes a different key";
    // One character less and one more than a stored key: a match needs the whole key, not a common
    // beginning.
    EXPECT_EQ(load("/p/a.jp"), "");
    EXPECT_EQ(load("/p/a.jpgx"), "");
}

TEST_F(CommentStoreTest, DeleteAndRenameMoveComments) {
    save("/p/a.jpg", "of a");
    save("/p/b.jpg", "of b");
    COMMENTDROP(store_, "/p/a.jpg");
    EXPECT_EQ(load("/p/a.jpg"), "") << "a new file with the old path has no comment";
    // Dropping a path without a comment is allowed and does nothing that the later checks would
    // notice.
    COMMENTDROP(store_, "/p/none.jpg");

    EXPECT_EQ(COMMENTRENAME(store_, "/p/b.jpg", "/q/other/b2.jpeg"), CommentResult::Stored);
    EXPECT_EQ(load("/p/b.jpg"), "");
    EXPECT_EQ(load("/q/other/b2.jpeg"), "of b");
    EXPECT_EQ(COMMENTRENAME(store_, "/p/none.jpg", "/p/x.jpg"), CommentResult::NothingStored);

    // A record left for the target by a file that vanished outside the program must not win.
    save("/p/c.jpg", "stale");
    // At this point both paths have a record. The rename has to retire the one already at the
    // target, or a look-up could still answer "stale".
    save("/p/d.jpg", "moved");
    COMMENTRENAME(store_, "/p/d.jpg", "/p/c.jpg");
    EXPECT_EQ(load("/p/c.jpg"), "moved");
    EXPECT_EQ(load("/p/d.jpg"), "");
}

TEST_F(CommentStoreTest, KeysLongerThanTheFieldAreRefused) {
    // 255 bytes is the longest key, as the 256-byte field also needs a closing NUL; tooLong is
    // exactly one byte over.
    const std::string fits = "/" + std::string(254, 'k');
    const std::string tooLong = fits + "x";
    EXPECT_EQ(save(tooLong, "text"), CommentResult::KeyRefused);
    EXPECT_TRUE(files().empty());
    const auto notice = commentNotice(CommentResult::KeyRefused, tooLong);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->text.find(tooLong), std::string::npos);

    EXPECT_EQ(save(fits, "fits"), CommentResult::Stored);
    EXPECT_EQ(load(fits), "fits");
    EXPECT_EQ(load(tooLong), "") << "a cut key must not answer for a longer path";

    // The rename is refused, yet it still releases the old key, because the file itself has moved
    // away from that path.
    EXPECT_EQ(COMMENTRENAME(store_, fits, tooLong), CommentResult::KeyRefused);
    EXPECT_EQ(load(fits), "") << "the comment must not stay for a later file at the old path";
    EXPECT_EQ(load(tooLong), "");
}

// Many keys of one length: the look-up reads candidate records in runs and must still find each.
TEST_F(CommentStoreTest, FindsAmongManyKeysOfTheSameLength) {
    for (int i = 0; i < 60; ++i) {
        // Numbers 7, 27 and 47 get "xx" and so an 11-byte key among 9-byte ones. That breaks the
        // equal lengths into the runs 0-6, 8-26, 28-46 and 48-59.
        char path[32];
        std::snprintf(path, sizeof path, "/p/%s%02d.jpg", i % 20 == 7 ? "xx" : "", i);
        save(path, "comment " + std::to_string(i));
    }
    for (int i = 0; i < 60; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "/p/%s%02d.jpg", i % 20 == 7 ? "xx" : "", i);
        EXPECT_EQ(load(path), "comment " + std::to_string(i)) << path;
        // Records are numbered in the order they were first saved, so the number found equals i.
        EXPECT_EQ(COMMENTFIND(store_, path), i);
    }
    // Has the length of most stored keys but no record, so every candidate has to be compared and
    // rejected.
    EXPECT_EQ(load("/p/60.jpg"), "");
}

// A comment longer than the threshold fills a data file; the next new comment begins the next.
TEST_F(CommentStoreTest, NewDataFileBegunPastTheThreshold) {
    // 10 + 4 + 4,999,986 bytes make exactly 5,000,000. The one-byte comment of c still goes into
    // COM_DAT0, and only then is the file past the threshold, so d begins COM_DAT1.
    save("/p/a.jpg", "0123456789");
    save("/p/b.jpg", "bbbb");
    save("/p/big.jpg", std::string(5'000'000 - 14, 'x')); // COM_DAT0 now holds 5,000,000 bytes
    save("/p/c.jpg", "c");                                // not more than the threshold yet
    EXPECT_EQ(bytesOf("COM_DAT0").size(), 5'000'001u);
    EXPECT_FALSE(fs::exists(dir_ / "COM_DAT1"));

    save("/p/d.jpg", std::string(20, 'd'));
    save("/p/e.jpg", "eee");
    EXPECT_EQ(bytesOf("COM_DAT1"), bytes(std::string(20, 'd') + "eee"));
    Bytes dir = bytesOf("COM_DIR");
    EXPECT_EQ(dir[0], '1');
    // The low 16 bits of the current file's length are enough for these small values: 20 + 3 = 23.
    EXPECT_EQ(dir[1] | dir[2] << 8, 23);

    // A middle comment of COM_DAT0 grows: later offsets of COM_DAT0 move, those of COM_DAT1
    // (offset 20 lies beyond b's offset 10, but in another file) stay.
    save("/p/b.jpg", "bbbbbbbbbb");
    EXPECT_EQ(load("/p/a.jpg"), "0123456789");
    EXPECT_EQ(load("/p/b.jpg"), "bbbbbbbbbb");
    EXPECT_EQ(load("/p/big.jpg").size(), 5'000'000u - 14);
    EXPECT_EQ(load("/p/c.jpg"), "c");
    EXPECT_EQ(load("/p/d.jpg"), std::string(20, 'd'));
    EXPECT_EQ(load("/p/e.jpg"), "eee");
    // b grew by 6 bytes, which moved big from offset 14 to 20 in COM_DAT0. The header describes
    // COM_DAT1 and must not follow.
    dir = bytesOf("COM_DIR");
    EXPECT_EQ(dir[1] | dir[2] << 8, 23) << "COM_DAT0 is not the current file";

    // d shrinks from 20 bytes to 1, so e moves from offset 20 to 1 and the current length becomes
    // 1 + 3 = 4.
    save("/p/d.jpg", "d");
    EXPECT_EQ(load("/p/e.jpg"), "eee");
    dir = bytesOf("COM_DIR");
    EXPECT_EQ(dir[1] | dir[2] << 8, 4) << "the current file's length follows its change";
}

TEST_F(CommentStoreTest, TenthFullDataFileRefusesNewComments) {
    // One byte over the threshold, so each comment fills a data file alone and the ten of them use
    // up the digits 0 to 9.
    const std::string big(5'000'001, 'z');
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(save("/p/" + std::to_string(i) + ".jpg", big), CommentResult::Stored);
    ASSERT_TRUE(fs::exists(dir_ / "COM_DAT9"));
    const Bytes lengthsBefore = bytesOf("FILNM_LNG");
    const Bytes dirBefore = bytesOf("COM_DIR");

    // An eleventh file would need a second digit, for which a record has no room. The refusal must
    // come before any index is touched.
    EXPECT_EQ(save("/p/new.jpg", "no room"), CommentResult::StoreFull);
    EXPECT_EQ(bytesOf("FILNM_LNG"), lengthsBefore);
    EXPECT_EQ(bytesOf("COM_DIR"), dirBefore);
    EXPECT_EQ(load("/p/new.jpg"), "");
    ASSERT_TRUE(commentNotice(CommentResult::StoreFull, "/p/new.jpg"));
    EXPECT_FALSE(commentNotice(CommentResult::Stored, "/p/new.jpg"));

    EXPECT_EQ(save("/p/3.jpg", "short now"), CommentResult::Stored)
        << "replacing a comment needs no new data file";
    EXPECT_EQ(load("/p/3.jpg"), "short now");
}

// A save that fails while writing (here: the directory's staging name is taken by a folder) must
// leave every file of the store as it was and no half-written file behind.
TEST_F(CommentStoreTest, FailedWriteLeavesTheStoreAsItWas) {
    save("/p/a.jpg", "aaaa");
    save("/p/b.jpg", "bbbb");
    const std::set<std::string> before = files();
    std::vector<Bytes> contents;
    for (const auto& name : before)
        contents.push_back(bytesOf(name));
    // A folder cannot be opened for writing as a file, so staging the new directory fails for both
    // saves below: one replaces a text, the other adds a record.
    fs::create_directory(dir_ / "COM_DIR~");

    EXPECT_THROW(save("/p/a.jpg", "longer text"), platform::PlatformError);
    EXPECT_THROW(save("/p/c.jpg", "new"), platform::PlatformError);
    // Removed before the listing is compared, since files() would count the folder too.
    fs::remove(dir_ / "COM_DIR~");
    EXPECT_EQ(files(), before);
    // contents was filled in the set's sorted order, so k stays in step with the names.
    std::size_t k = 0;
    for (const auto& name : before)
        EXPECT_EQ(bytesOf(name), contents[k++]) << name;

    EXPECT_EQ(save("/p/a.jpg", "longer text"), CommentResult::Stored) << "the retry";
    EXPECT_EQ(load("/p/a.jpg"), "longer text");
    EXPECT_EQ(load("/p/b.jpg"), "bbbb");
}

// Damaged files: the damaged record reads as absent, nothing reads out of bounds, the others
// still answer, and a new save for the damaged path works.
TEST_F(CommentStoreTest, DamagedFilesReadAsAbsent) {
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    // Overwrites four bytes of the second record, low byte first. Within a record the key takes
    // bytes 0 to 255, the digit is at 256, the offset at 257 and the length at 261. With field 256
    // the value 'x' also zeroes the three low bytes of the offset, which turns b's offset 4 into
    // 0.
    auto patchRecord = [&](std::size_t field, std::uint32_t value) {
        Bytes dir = bytesOf("COM_DIR");
        const std::size_t at = 5 + 265 + field; // the record of "/p/b.jpg"
        for (int k = 0; k < 4; ++k)
            dir[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
        writeBytes("COM_DIR", dir);
    };
    const std::vector<Damage> damages = {
        {"directory cut inside the record",
         [&] {
             Bytes dir = bytesOf("COM_DIR");
             // Keeps the header, the whole first record and 100 bytes of the second one's key.
             dir.resize(5 + 265 + 100);
             writeBytes("COM_DIR", dir);
         }},
        {"directory cut inside the header",
         [&] {
             writeBytes("COM_DIR", {'0', 1});
         }},
        {"offset past the end", [&] { patchRecord(257, 1'000'000); }},
        {"negative offset", [&] { patchRecord(257, 0xFFFFFFF0u); }},
        {"length past the end", [&] { patchRecord(261, 0x7FFFFFFFu); }},
        {"digit not a digit", [&] { patchRecord(256, 'x'); }},
        {"data file missing", [&] { fs::remove(dir_ / "COM_DAT0"); }},
        {"data file cut short", [&] { writeBytes("COM_DAT0", bytes("aaaa")); }},
        {"length index says shorter than the key",
         [&] {
             Bytes lng = bytesOf("FILNM_LNG");
             // Byte 2 is the low byte of the second entry, so b's key length drops from 8 to 5.
             // The shorter "/p/b." must not answer for it either, as the checks below ask.
             lng[2] = 5; // "/p/b."
             writeBytes("FILNM_LNG", lng);
         }},
        {"length index longer than the directory",
         [&] {
             Bytes dir = bytesOf("COM_DIR");
             // One record is left while the index still counts two.
             dir.resize(5 + 265);
             writeBytes("COM_DIR", dir);
         }},
        {"odd length index",
         [&] {
             // One whole entry and half of another.
             writeBytes("FILNM_LNG", {8, 0, 8});
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Every damage starts from a fresh store, which also clears any file an earlier round left
        // behind.
        for (const auto& name : files())
            fs::remove(dir_ / name);
        save("/p/a.jpg", "aaaa");
        save("/p/b.jpg", "bbbb");
        damage.apply();

        EXPECT_EQ(load("/p/b.jpg"), "");
        EXPECT_EQ(load("/p/b."), "");
        // The store has to become usable again without help: the damaged path takes a new comment,
        // and a further new one must not disturb it.
        EXPECT_EQ(save("/p/b.jpg", "again"), CommentResult::Stored);
        EXPECT_EQ(load("/p/b.jpg"), "again");
        EXPECT_EQ(save("/p/c.jpg", "cccc"), CommentResult::Stored);
        EXPECT_EQ(load("/p/c.jpg"), "cccc");
        EXPECT_EQ(load("/p/b.jpg"), "again");
    }
}

} // namespace

// Two programs on one store: each saves new comments and changes its earlier ones while the
// other does the same. Every change re-reads the store under the folder's lock, so none is lost.
TEST_F(CommentStoreTest, TwoProcessesSavingAtOnceKeepEveryComment) {
    // Forks so that two real processes compete for the folder's lock. Each writes under its own
    // prefix, so every final text is known however the saves interleave.
    constexpr int kKeys = 100;
    const auto work = [this](const std::string& who) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "/" + who + "/" + std::to_string(i) + ".jpg";
            save(key, who + " first " + std::to_string(i));
            save(key, who + " changed " + std::to_string(i * 7));
            if (i > 0) // a change in the middle of the data file shifts the later texts
                save("/" + who + "/" + std::to_string(i - 1) + ".jpg", who + " again");
        }
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must leave through _exit on both ways out; otherwise it would return into the
        // test runner and go on as a second copy of it. An exception becomes status 2, which the
        // parent's check reports.
        try {
            work("child");
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    // Runs before waitpid, so that both processes are saving at the same time.
    work("parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    for (const std::string who : {"child", "parent"}) {
        for (int i = 0; i < kKeys; ++i) {
            // Each comment but the last was overwritten by the round after it. For i = 99 no such
            // round came, so it keeps "changed 693".
            const std::string expected =
                i + 1 < kKeys ? who + " again" : who + " changed " + std::to_string(i * 7);
            EXPECT_EQ(load("/" + who + "/" + std::to_string(i) + ".jpg"), expected) << who << i;
        }
    }
}

namespace {

// The commit step to stop at. It is set only in a forked child, so in the parent it stays 0.
int stopAtStep = 0;
// An exit status apart from 0, where the change ran to its end, and 2, where it threw.
constexpr int kStopped = 42;

// Called by the commit code with the number of the step. _exit ends the process on the spot,
// leaving the files as that step left them.
void stopHere(int step) {
    if (step == stopAtStep)
        _exit(kStopped);
}

// Runs change in a child that is stopped dead after commit step `step` (no destructor, no
// clean-up, as a kill would). False once the change has fewer steps.
bool stoppedAt(int step, const std::function<void()>& change) {
    const pid_t child = fork();
    if (child == 0) {
        stopAtStep = step;
        // Set after the fork, so the parent's own use of the store is never interrupted.
        commentstore::setCommitStepHook(stopHere);
        try {
            change();
        } catch (...) {
            _exit(2);
        }
        // Reached only when the commit had no step with the wanted number.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the change failed";
    return WEXITSTATUS(status) == kStopped;
}

std::string keyOf(int i) {
    return "/p/" + std::to_string(i) + ".jpg";
}

} // namespace

// Adds a store with known contents and a check that every untouched comment survived, for tests
// that interrupt or damage it.
class CommentStoreCrashTest : public CommentStoreTest {
protected:
    static constexpr int kKeys = 12;

    // Starts over with twelve comments in one data file. Text i ends in i plus signs, as in
    // "comment 3+++", so the texts differ in content and mostly in length, and a wrong offset or
    // length shows up when they are read.
    void fill() {
        for (const auto& name : files())
            fs::remove_all(dir_ / name);
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(save(keyOf(i), "comment " + std::to_string(i) + std::string(i, '+')),
                      CommentResult::Stored);
    }
    // Every comment but the changed one reads back exactly; the changed one is old or new.
    void expectIntact(int changed, const std::set<std::string>& allowed) {
        for (int i = 0; i < kKeys; ++i) {
            if (i != changed) {
                EXPECT_EQ(load(keyOf(i)), "comment " + std::to_string(i) + std::string(i, '+'))
                    << keyOf(i);
            }
        }
        // A negative index means that no existing comment was changed, so the loop above has
        // checked them all.
        if (changed >= 0) {
            EXPECT_TRUE(allowed.count(load(keyOf(changed)))) << load(keyOf(changed));
        }
    }
};

// A change stopped after any step of its commit: the next use of the store rolls it forward or
// back, and no staged file or commit record is left once the store was used again.
TEST_F(CommentStoreCrashTest, AChangeStoppedAtAnyStepLeavesTheOthersExact) {
    const std::string old3 = "comment 3+++";
    const std::string old5 = "comment 5+++++";
    const std::string longer = "made much longer than before: " + std::string(40, 'B');
    struct Change {
        const char* what;
        std::function<void()> run;
        int changed;                   // the key whose text may be either
        std::set<std::string> allowed; // its old and its new text
        std::string otherKey;          // a key the change adds or moves to
        std::set<std::string> otherAllowed;
    };
    // A change near the middle makes the later texts move, which is where a half-done commit would
    // do harm. The new comment uses -1, since none of the twelve may differ.
    const std::vector<Change> changes = {
        {"a middle comment made much longer",
         [&] { save(keyOf(5), longer); },
         5,
         {old5, longer},
         {},
         {}},
        {"a middle comment made shorter", [&] { save(keyOf(5), "s"); }, 5, {old5, "s"}, {}, {}},
        {"a middle comment emptied", [&] { save(keyOf(5), ""); }, 5, {old5, ""}, {}, {}},
        {"a new comment", [&] { save("/p/new.jpg", "new"); }, -1, {}, "/p/new.jpg", {"", "new"}},
        {"a comment renamed",
         [&] { COMMENTRENAME(store_, keyOf(3), "/p/moved.jpg"); },
         3,
         {old3, ""},
         "/p/moved.jpg",
         {"", old3}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        int step = 1;
        // Has no upper bound: it ends with the first step number the change does not reach. That
        // last pass runs the change to its end and makes the same checks on it.
        for (;; ++step) {
            SCOPED_TRACE(step);
            // A fresh store per step, as the child before may have finished the change or part of
            // it.
            fill();
            const bool stopped = stoppedAt(step, change.run);
            // These loads are the first use after the stop, so they already depend on the
            // interrupted commit being settled.
            expectIntact(change.changed, change.allowed);
            if (!change.otherKey.empty()) {
                EXPECT_TRUE(change.otherAllowed.count(load(change.otherKey)));
            }
            // An interrupted commit is put right silently; a notice here would mean that something
            // was lost or set aside.
            EXPECT_EQ(COMMENTCHECK(store_), std::nullopt);
            EXPECT_EQ(files(), (std::set<std::string>{"FILNM_LNG", "COM_DIR", "COM_DAT0"}));
            if (!stopped)
                break;
        }
        // step is now the first number not reached, one more than the steps there were, so 4 asks
        // for at least three stops.
        EXPECT_GE(step, 4) << "a step per staged file, the record and each rename";
    }
}

// Kills at random moments of a stream of changes of one comment.
TEST_F(CommentStoreCrashTest, KilledAtRandomMomentsTheOthersStayExact) {
    const std::string longText = "made much longer than before: " + std::string(60, 'B');
    // Filled once only, so each round goes on from whatever the kill before it left.
    fill();
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            // Never ends by itself; the parent's kill is the only way out. Odd rounds write the
            // long text and even ones a short text, so the later comments move at every change.
            for (int n = 0;; ++n)
                save(keyOf(5), n % 2 ? longText : "short " + std::to_string(n % 7));
        }
        // The delay grows from 300 to 10,200 microseconds over the twelve rounds, so the kills
        // fall at different points of the work.
        usleep(static_cast<useconds_t>(300 + round * 900));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        SCOPED_TRACE(round);
        // The original text stays allowed for a child killed before its first save took effect.
        // Even n taken modulo 7 reaches all of 0 to 6, hence the seven short texts.
        std::set<std::string> allowed{"comment 5+++++", longText};
        for (int k = 0; k < 7; ++k)
            allowed.insert("short " + std::to_string(k));
        expectIntact(5, allowed);
    }
}

// A length index missing, emptied or cut: the next change rebuilds it from the directory, keeps
// the damaged file aside, and every old comment still reads back; the check tells it once.
TEST_F(CommentStoreCrashTest, ALengthIndexLostOrCutIsRebuiltFromTheDirectory) {
    struct Damage {
        const char* what;
        std::function<void()> apply;
        // Whether an old index is left to set aside; a deleted one leaves nothing to keep.
        bool keptAside;
    };
    const std::vector<Damage> damages = {
        {"deleted", [&] { fs::remove(dir_ / "FILNM_LNG"); }, false},
        {"emptied", [&] { writeBytes("FILNM_LNG", {}); }, true},
        {"cut to an odd length",
         [&] {
             Bytes b = bytesOf("FILNM_LNG");
             // Cuts 24 bytes, two for each of twelve records, to three whole entries and half of a
             // fourth.
             b.resize(7);
             writeBytes("FILNM_LNG", b);
         },
         true},
    };
    // The repair has two ways in: the next save, or the start-up check. Both must end in the same
    // state.
    for (const bool throughCheck : {false, true}) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(damage.what) + (throughCheck ? ", start-up check" : ""));
            fill();
            damage.apply();
            if (throughCheck) {
                // This first check does the rebuilding and reports it. It names the file set aside
                // only when there is one, and the second check finds nothing more to say.
                const auto notice = COMMENTCHECK(store_);
                ASSERT_TRUE(notice);
                EXPECT_EQ(notice->text.find("FILNM_LNG.damaged") != std::string::npos,
                          damage.keptAside);
                EXPECT_FALSE(COMMENTCHECK(store_)) << "told once";
            }
            EXPECT_EQ(save("/p/new.jpg", "new"), CommentResult::Stored);
            expectIntact(-1, {});
            EXPECT_EQ(load("/p/new.jpg"), "new");
            // fill() removed any .damaged file of the round before, so this one can only come from
            // the present damage.
            EXPECT_EQ(fs::exists(dir_ / "FILNM_LNG.damaged"), damage.keptAside);
            EXPECT_FALSE(COMMENTCHECK(store_));
        }
    }
}

// Data files with an index gone, and a directory cut inside a record: kept aside, never lost.
TEST_F(CommentStoreCrashTest, FilesWithoutTheirIndexAreKeptAside) {
    fill();
    const Bytes data = bytesOf("COM_DAT0");
    // With both indexes gone nothing says where a text begins or whose it is. The save must not
    // append to that data or overwrite it, so the old bytes are expected whole under the .damaged
    // name.
    fs::remove(dir_ / "FILNM_LNG");
    fs::remove(dir_ / "COM_DIR");
    EXPECT_EQ(save("/p/new.jpg", "new"), CommentResult::Stored);
    EXPECT_EQ(bytesOf("COM_DAT0.damaged"), data);
    EXPECT_EQ(load("/p/new.jpg"), "new");

    fill();
    Bytes dir = bytesOf("COM_DIR");
    // Takes 100 bytes off the last record, so 165 of its 265 remain and the eleven before it stay
    // whole.
    dir.resize(dir.size() - 100);
    writeBytes("COM_DIR", dir);
    const auto notice = COMMENTCHECK(store_);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->text.find("COM_DIR.damaged"), std::string::npos) << notice->text;
    for (int i = 0; i + 1 < kKeys; ++i)
        EXPECT_EQ(load(keyOf(i)), "comment " + std::to_string(i) + std::string(i, '+'));
    // The cut record counts as absent rather than being read from what is left of it.
    EXPECT_EQ(load(keyOf(kKeys - 1)), "");
}

// Files larger than any store are refused without being read whole: a look-up finds nothing,
// a change is refused with its message, the files stay as they were.
TEST_F(CommentStoreCrashTest, HugeSparseFilesAreRefusedUnread) {
    // 2 GiB, set below as the size of one file at a time.
    const std::uint64_t huge = std::uint64_t{2} << 30;
    for (const char* name : {"COM_DAT0", "COM_DIR", "FILNM_LNG"}) {
        SCOPED_TRACE(name);
        fill();
        fs::resize_file(dir_ / name, huge); // sparse: no disk space taken
        // Both kinds of change are tried: replacing a text and adding a record. Each must be
        // refused whichever of the three files is too large.
        EXPECT_EQ(save(keyOf(2), "changed"), CommentResult::TooLarge);
        EXPECT_EQ(save("/p/new.jpg", "new"), CommentResult::TooLarge);
        EXPECT_TRUE(commentNotice(CommentResult::TooLarge, keyOf(2)));
        const auto notice = COMMENTCHECK(store_);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->text.find(name), std::string::npos);
        // The same size after two saves and a check shows that none of them cut or replaced the
        // file.
        EXPECT_EQ(fs::file_size(dir_ / name), huge);
        if (std::string(name) == "FILNM_LNG") {
            EXPECT_EQ(load(keyOf(2)), "") << "the index is never read whole";
        }
    }
    fill();
    // The limit holds for a single text as well: this one is 8,388,609 bytes, one more than 8 MiB,
    // in a store that is otherwise sound.
    EXPECT_EQ(save(keyOf(2), std::string((8u << 20) + 1, 't')), CommentResult::TooLarge);
}

// The check removes what cut-short writes of ours left, and nothing else.
TEST_F(CommentStoreCrashTest, LeftoversOfOursGoAtTheCheck) {
    fill();
    const std::set<std::string> sound = files();
    // Two patterns count as the store's own: a store file's name with "~" after it, and ".~", a
    // store name, eight hex digits and ".tmp".
    const std::vector<std::string> ours = {"COM_DIR~", "COM_DAT0~", ".~COM_DAT0~.0123abcd.tmp",
                                           ".~FILNM_LNG.deadbeef.tmp", ".~COM_COMMIT.00000000.tmp"};
    // Each misses in one way: another file's name, a middle part that is not eight hex digits, and
    // a data file that was set aside on purpose.
    const std::vector<std::string> notOurs = {".~photo.jpg.0123abcd.tmp", ".~COM_DIR.xyz.tmp",
                                              "COM_DAT0.damaged"};
    for (const auto& name : ours)
        writeBytes(name, bytes("left"));
    for (const auto& name : notOurs)
        writeBytes(name, bytes("kept"));
    // Clearing leftovers is not worth a notice, so the check returns nothing.
    EXPECT_FALSE(COMMENTCHECK(store_));
    std::set<std::string> expected = sound;
    expected.insert(notOurs.begin(), notOurs.end());
    EXPECT_EQ(files(), expected);
    expectIntact(-1, {});
}
