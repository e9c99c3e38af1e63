#pragma once
// How a change of the comment store reaches the disk. The new files are first written in full
// beside their targets ("COM_DIR~" ...); then a commit record naming them is put in place, the
// staged files are renamed over their targets, and the record goes. A change a kill interrupted
// is rolled forward at the next use of the store when its record is there, and rolled back (its
// staged files removed) when not: the files never mix an old directory with a new data file.
// Every routine here runs under the store folder's exclusive lock.
#include <cstdint>
#include <string>
#include <vector>

namespace commentstore {

using Bytes = std::vector<std::uint8_t>;

class StagedCommit {
public:
    explicit StagedCommit(std::string folder) : folder_(std::move(folder)) {}
    StagedCommit(const StagedCommit&) = delete;
    StagedCommit& operator=(const StagedCommit&) = delete;
    ~StagedCommit(); // removes what was staged and not committed

    // Writes and flushes the new content of the store file `name` beside it.
    void stage(const std::string& name, const Bytes& bytes);
    // Puts every staged file in place, all or none as far as a kill can tell.
    void commit();

private:
    std::string folder_;
    std::vector<std::string> staged_;
};

// True when an interrupted change waits to be rolled forward.
bool commitPending(const std::string& folder);

// Rolls an interrupted change forward or back (see above).
void settleCommit(const std::string& folder);

// The names of the store's files, as they stand in its folder, and of the commit record.
const std::vector<std::string>& storeFileNames();
std::string commitRecordName();

// Tests stop a change between its steps: the hook runs after each step (counted from 1).
using CommitStepHook = void (*)(int step);
void setCommitStepHook(CommitStepHook hook);

} // namespace commentstore
