/*
 * Replaces several store files as one change. Each new file is staged under its name plus "~", a
 * record listing the staged names is written, the files are renamed over their targets, and the
 * record is deleted. That record decides the outcome after an interruption: settleCommit()
 * finishes the renames if it is present, then removes whatever staged files remain.
 */
#include "info/CommentStoreCommit.h"

#include "platform/Error.h"
#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commentstore {

namespace {

constexpr const char* kRecordName = "COM_COMMIT";
constexpr const char* kRecordHeader = "comment store commit 1";

std::atomic<CommitStepHook> stepHook{nullptr};
std::atomic<int> stepCount{0};

// Counts only while a hook is set. With two files staged, steps 1 and 2 are the stagings, 3 the
// record, 4 and 5 the renames, and 6 the record's removal.
void stepDone() {
    if (const CommitStepHook hook = stepHook.load())
        hook(++stepCount);
}

std::string stagedName(const std::string& name) {
    return name + "~";
}

// Names read from a record become rename targets, so only the fixed store names pass; a line such
// as "../x" is ignored.
bool isStoreFile(const std::string& name) {
    for (const auto& known : storeFileNames())
        if (name == known)
            return true;
    return false;
}

bool regularFile(const std::string& path) {
    // lstat does not follow links, so a symbolic link under the name counts as absent, as does a
    // failed call.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void syncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // durability of the renames; nothing to report if the folder refuses
        ::close(fd);
    }
}

void renameOrThrow(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        platform::throwErrno("rename", to);
}

// The store files a commit record names; none for a record that is not one of ours.
std::vector<std::string> recordedNames(const std::string& path) {
    const Bytes bytes = platform::readFile(path);
    std::vector<std::string> lines;
    std::string line;
    // A line counts only once its '\n' is read: a last line cut short is dropped, and an empty
    // file gives no names.
    for (const std::uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(b);
        }
    }
    if (lines.empty() || lines.front() != kRecordHeader)
        return {};
    std::vector<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (isStoreFile(lines[i]))
            names.push_back(lines[i]);
    return names;
}

} // namespace

const std::vector<std::string>& storeFileNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"FILNM_LNG", "COM_DIR"};
        for (char d = '0'; d <= '9'; ++d)
            n.push_back(std::string("COM_DAT") + d);
        return n;
    }();
    return names;
}

std::string commitRecordName() {
    return kRecordName;
}

StagedCommit::~StagedCommit() {
    for (const auto& name : staged_)
        ::unlink((folder_ + stagedName(name)).c_str());
}

void StagedCommit::stage(const std::string& name, const Bytes& bytes) {
    const std::string target = folder_ + name;
    struct stat st {};
    // The rename puts a new file in the target's place, so the old permission bits are carried
    // over here; without an old file the mode is 0666.
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    // Listed before the write, so that the destructor also removes a file whose write threw
    // halfway.
    staged_.push_back(name);
    platform::writeNewFile(folder_ + stagedName(name), bytes, mode);
    stepDone();
}

void StagedCommit::commit() {
    std::string record = std::string(kRecordHeader) + "\n";
    for (const auto& name : staged_)
        record += name + "\n";
    syncFolder(folder_); // the staged names are on the disk before the record that names them
    platform::writeFileAtomic(folder_ + kRecordName, Bytes(record.begin(), record.end()));
    stepDone();
    for (const auto& name : staged_) {
        renameOrThrow(folder_ + stagedName(name), folder_ + name);
        stepDone();
    }
    staged_.clear();
    syncFolder(folder_); // every rename is on the disk before the record goes
    platform::deleteFile(folder_ + kRecordName); // a record back after a crash finds no more to do
    stepDone();
}

bool commitPending(const std::string& folder) {
    return regularFile(folder + kRecordName);
}

void settleCommit(const std::string& folder) {
    const std::string record = folder + kRecordName;
    if (regularFile(record)) {
        // A name without a staged file was already renamed before the interruption. If COM_DIR and
        // COM_DAT0 are recorded and only COM_DAT0~ is left, just that one is moved, so this loop
        // can be repeated.
        for (const auto& name : recordedNames(record))
            if (regularFile(folder + stagedName(name)))
                renameOrThrow(folder + stagedName(name), folder + name);
        syncFolder(folder);
        platform::deleteFile(record);
        syncFolder(folder);
    }
    for (const auto& name : storeFileNames())
        if (regularFile(folder + stagedName(name)))
            ::unlink((folder + stagedName(name)).c_str()); // half a change that never committed
}

void setCommitStepHook(CommitStepHook hook) {
    stepCount = 0;
    stepHook = hook;
}

} // namespace commentstore
