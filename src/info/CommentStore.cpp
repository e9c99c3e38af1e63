#include "info/CommentStore.h"

#include "core/App.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeaderSize = 5;   // digit of the current data file, its length
constexpr std::size_t kRecordSize = 265; // key field, digit, offset, length
constexpr std::size_t kKeyField = 256;
constexpr std::size_t kDigitAt = 256;
constexpr std::size_t kOffsetAt = 257;
constexpr std::size_t kLengthAt = 261;
constexpr std::size_t kMaxKey = kKeyField - 1; // the field keeps room for the NUL
constexpr std::size_t kRolloverSize = 5'000'000;
constexpr std::size_t kRunGap = 16; // records passed over rather than read separately

using Record = std::array<std::uint8_t, kRecordSize>;

std::int32_t getI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

void putI32(std::uint8_t* p, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::int16_t getI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
}

void putI16(std::uint8_t* p, std::size_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

std::string lengthPath(const CommentState& s) {
    return s.folder + "FILNM_LNG";
}
std::string dirPath(const CommentState& s) {
    return s.folder + "COM_DIR";
}
std::string dataPath(const CommentState& s, char digit) {
    return s.folder + "COM_DAT" + digit;
}

bool validDigit(std::uint8_t d) {
    return d >= '0' && d <= '9';
}

bool keyFits(const std::string& path) {
    return !path.empty() && path.size() <= kMaxKey && path.find('\0') == std::string::npos;
}

// Compares the whole key: a length index that disagrees with the record must not let a longer
// key match by its first bytes.
bool keyMatches(const std::uint8_t* key, const std::string& path) {
    return std::memcmp(key, path.data(), path.size()) == 0 && key[path.size()] == 0;
}

char digitOf(const Record& r) {
    return static_cast<char>(r[kDigitAt]);
}
std::int32_t offsetOf(const Record& r) {
    return getI32(&r[kOffsetAt]);
}
std::int32_t lengthOf(const Record& r) {
    return getI32(&r[kLengthAt]);
}
void release(Record& r) {
    r[0] = 0;
}

void writeKey(Record& r, const std::string& path) {
    std::memcpy(r.data(), path.data(), path.size());
    r[path.size()] = 0;
}

// A file opened for reading by position; a missing file reads as none.
class PositionalFile {
public:
    explicit PositionalFile(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 && errno != ENOENT && errno != ENOTDIR)
            platform::throwErrno("open", path);
    }
    ~PositionalFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;

    bool exists() const { return fd_ >= 0; }

    // The size of a regular file; none for anything else.
    std::optional<std::uint64_t> size() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            platform::throwErrno("stat", path_);
        if (!S_ISREG(st.st_mode))
            return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }

    // Reads up to n bytes at offset; fewer where the file ends.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t n) const {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, into + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                platform::throwErrno("read", path_);
            if (r == 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// Exactly size bytes of a file from offset on; none when the file is missing or shorter. The
// size is checked first, so that a damaged length never asks for more memory than the file has.
std::optional<Bytes> readExactly(const std::string& path, std::uint64_t offset, std::size_t size) {
    const PositionalFile file(path);
    if (!file.exists())
        return std::nullopt;
    const auto fileSize = file.size();
    if (!fileSize || offset > *fileSize || size > *fileSize - offset)
        return std::nullopt;
    Bytes out(size);
    if (file.readAt(offset, out.data(), size) != size)
        return std::nullopt;
    return out;
}

// Directory records read a window at a time, so that a look-up copies only the records it
// compares and stops reading at its match.
class RecordWindow {
public:
    static constexpr std::size_t kRecords = 256;

    explicit RecordWindow(const std::string& dirPath) : file_(dirPath) {}

    bool holds(std::size_t index) const { return index >= first_ && index < first_ + count_; }

    // Reads records first .. first + count - 1 (count at most kRecords), fewer where the
    // directory ends.
    void load(std::size_t first, std::size_t count) {
        buffer_.resize(kRecords * kRecordSize);
        first_ = first;
        count_ = file_.exists() ? file_.readAt(kHeaderSize + kRecordSize * first, buffer_.data(),
                                               kRecordSize * count) /
                                      kRecordSize
                                : 0;
    }

    const std::uint8_t* record(std::size_t index) const {
        return &buffer_[kRecordSize * (index - first_)];
    }

private:
    PositionalFile file_;
    Bytes buffer_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

Bytes readIfExists(const std::string& path) {
    return platform::fileExists(path) ? platform::readFile(path) : Bytes{};
}

// The text a record points to; none when the record points outside its data file.
std::optional<Bytes> recordText(const CommentState& s, const Record& r) {
    const std::int32_t offset = offsetOf(r);
    const std::int32_t length = lengthOf(r);
    if (!validDigit(r[kDigitAt]) || offset < 0 || length < 0)
        return std::nullopt;
    return readExactly(dataPath(s, digitOf(r)), static_cast<std::uint64_t>(offset),
                       static_cast<std::size_t>(length));
}

struct Match {
    int index = 0;
    Record record{};
};

std::vector<std::size_t> candidatesOfLength(const Bytes& lengths, std::size_t length) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lengths.size() / 2; ++i)
        if (getI16(&lengths[2 * i]) == static_cast<std::int16_t>(length))
            found.push_back(i);
    return found;
}

// The end of the run of candidates from k on that one window read covers: candidates this close
// together are read in one go, since one read beats many small ones.
std::size_t runEnd(const std::vector<std::size_t>& candidates, std::size_t k) {
    std::size_t last = k;
    while (last + 1 < candidates.size() && candidates[last + 1] - candidates[last] <= kRunGap &&
           candidates[last + 1] - candidates[k] < RecordWindow::kRecords)
        ++last;
    return last;
}

// The first record keyed by path. The length index filters; only candidates are read.
std::optional<Match> findRecord(const CommentState& s, const std::string& path) {
    if (!keyFits(path) || !platform::fileExists(lengthPath(s)))
        return std::nullopt;
    const auto candidates = candidatesOfLength(platform::readFile(lengthPath(s)), path.size());
    RecordWindow window(dirPath(s));
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const std::size_t i = candidates[k];
        if (!window.holds(i))
            window.load(i, candidates[runEnd(candidates, k)] - i + 1);
        if (!window.holds(i))
            return std::nullopt; // the directory ends before this record
        if (keyMatches(window.record(i), path)) {
            Match m;
            m.index = static_cast<int>(i);
            std::copy_n(window.record(i), kRecordSize, m.record.begin());
            return m;
        }
    }
    return std::nullopt;
}

// The whole store in memory, for the routines that change it. Records without a length entry
// and length entries without a record (a damaged pair of files) are left out, so that the two
// files grow together again from the next new record on.
struct Store {
    bool existed = false; // "FILNM_LNG" was there
    Bytes lengthsRead;
    Bytes lengths;
    char digit = '0';
    std::int32_t headerLength = 0;
    std::vector<Record> records;

    std::optional<std::size_t> find(const std::string& path) const {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (getI16(&lengths[2 * i]) == static_cast<std::int16_t>(path.size()) &&
                keyMatches(records[i].data(), path))
                return i;
        return std::nullopt;
    }
};

Store loadStore(const CommentState& s) {
    Store st;
    st.existed = platform::fileExists(lengthPath(s));
    if (!st.existed)
        return st;
    st.lengthsRead = platform::readFile(lengthPath(s));
    const Bytes dir = readIfExists(dirPath(s));
    std::size_t dirRecords = 0;
    if (dir.size() >= kHeaderSize) {
        if (validDigit(dir[0]))
            st.digit = static_cast<char>(dir[0]);
        st.headerLength = getI32(&dir[1]);
        dirRecords = (dir.size() - kHeaderSize) / kRecordSize;
    }
    const std::size_t n = std::min(st.lengthsRead.size() / 2, dirRecords);
    st.lengths.assign(st.lengthsRead.begin(), st.lengthsRead.begin() + 2 * n);
    st.records.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        std::copy_n(&dir[kHeaderSize + kRecordSize * i], kRecordSize, st.records[i].begin());
    return st;
}

void syncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // durability of the renames; nothing to report if the folder refuses
        ::close(fd);
    }
}

// The files of one change are first written in full beside their targets ("COM_DIR~" ...), and
// only then put in place, one rename after the other: a failure while writing (a full disk, an
// interruption) leaves the whole store as it was, and a retry starts from a sound store.
class StagedWrites {
public:
    StagedWrites() = default;
    StagedWrites(const StagedWrites&) = delete;
    StagedWrites& operator=(const StagedWrites&) = delete;
    ~StagedWrites() {
        for (const auto& f : staged_)
            ::unlink(f.temp.c_str());
    }

    void stage(const std::string& target, const Bytes& bytes) {
        staged_.push_back({target + "~", target});
        platform::writeFileAtomic(staged_.back().temp, bytes);
    }

    void commit(const std::string& folder) {
        for (const auto& f : staged_)
            if (::rename(f.temp.c_str(), f.target.c_str()) != 0)
                platform::throwErrno("rename", f.target);
        staged_.clear();
        syncFolder(folder);
    }

private:
    struct Staged {
        std::string temp;
        std::string target;
    };
    std::vector<Staged> staged_;
};

Bytes directoryBytes(const Store& st) {
    Bytes dir(kHeaderSize + kRecordSize * st.records.size());
    dir[0] = static_cast<std::uint8_t>(st.digit);
    putI32(&dir[1], st.headerLength);
    for (std::size_t i = 0; i < st.records.size(); ++i)
        std::copy(st.records[i].begin(), st.records[i].end(), &dir[kHeaderSize + kRecordSize * i]);
    return dir;
}

struct DataFile {
    char digit = '0';
    const Bytes* bytes = nullptr;
};

// Writes the directory, the length index when it changed, and the data file given.
void writeStore(const CommentState& s, const Store& st, DataFile data = {}) {
    StagedWrites writes;
    if (data.bytes)
        writes.stage(dataPath(s, data.digit), *data.bytes);
    writes.stage(dirPath(s), directoryBytes(st));
    if (!st.existed || st.lengths != st.lengthsRead)
        writes.stage(lengthPath(s), st.lengths);
    writes.commit(s.folder);
}

bool isEmptied(const Bytes& text) {
    return text.size() == 1 && text[0] == 0;
}

CommentResult replaceText(const CommentState& s, Store& st, std::size_t i, const Bytes& old,
                          const std::string& text) {
    const Bytes fresh = text.empty() ? Bytes{0} : Bytes(text.begin(), text.end());
    if (isEmptied(old) ? text.empty() : old == fresh)
        return CommentResult::NothingStored;
    Record& r = st.records[i];
    const char digit = digitOf(r);
    const auto offset = static_cast<std::size_t>(offsetOf(r));
    const Bytes data = platform::readFile(dataPath(s, digit));
    if (offset + old.size() > data.size())
        return CommentResult::NothingStored; // the file shrank since the look-up
    Bytes content(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    content.insert(content.end(), fresh.begin(), fresh.end());
    content.insert(content.end(), data.begin() + static_cast<std::ptrdiff_t>(offset + old.size()),
                   data.end());

    const auto delta =
        static_cast<std::int64_t>(fresh.size()) - static_cast<std::int64_t>(old.size());
    putI32(&r[kLengthAt], static_cast<std::int64_t>(fresh.size()));
    for (Record& other : st.records)
        if (digitOf(other) == digit && offsetOf(other) > offsetOf(r))
            putI32(&other[kOffsetAt], offsetOf(other) + delta);
    if (st.digit == digit)
        st.headerLength = static_cast<std::int32_t>(content.size());
    writeStore(s, st, {digit, &content});
    return CommentResult::Stored;
}

CommentResult addRecord(const CommentState& s, Store& st, const std::string& path,
                        const std::string& text) {
    char digit = st.digit;
    // The first comment ever begins a new "COM_DAT0", whatever an old store left behind.
    Bytes data = st.existed ? readIfExists(dataPath(s, digit)) : Bytes{};
    if (data.size() > kRolloverSize) {
        if (digit == '9')
            return CommentResult::StoreFull;
        ++digit;
        data = readIfExists(dataPath(s, digit));
    }
    // The text goes at the true end of the data file, which the header's length matches in a
    // sound store; bytes left there by an interrupted save are passed over.
    Record r{};
    writeKey(r, path);
    r[kDigitAt] = static_cast<std::uint8_t>(digit);
    putI32(&r[kOffsetAt], static_cast<std::int64_t>(data.size()));
    putI32(&r[kLengthAt], static_cast<std::int64_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());

    st.digit = digit;
    st.headerLength = static_cast<std::int32_t>(data.size());
    st.records.push_back(r);
    st.lengths.resize(st.lengths.size() + 2);
    putI16(&st.lengths[st.lengths.size() - 2], path.size());
    writeStore(s, st, {digit, &data});
    return CommentResult::Stored;
}

// Another program may change the store at the same time: a look-up reads under a shared lock of
// the store's folder, and a change reads, changes and writes under an exclusive one, so that no
// change is built on files another change is replacing.
platform::FolderLock readLock(const CommentState& s) {
    return {s.folder, platform::FolderLock::Kind::Shared};
}
platform::FolderLock changeLock(const CommentState& s) {
    return {s.folder, platform::FolderLock::Kind::Exclusive};
}

} // namespace

std::optional<int> COMMENTFIND(const CommentState& store, const std::string& path) {
    const platform::FolderLock lock = readLock(store);
    const auto m = findRecord(store, path);
    if (!m)
        return std::nullopt;
    return m->index;
}

std::string COMMENTLOAD(const CommentState& store, const std::string& path) {
    const platform::FolderLock lock = readLock(store);
    const auto m = findRecord(store, path);
    if (!m)
        return {};
    const auto text = recordText(store, m->record);
    if (!text || isEmptied(*text))
        return {};
    return std::string(text->begin(), text->end());
}

CommentResult COMMENTSAVE(const CommentState& store, const std::string& path,
                          const std::string& text) {
    if (!keyFits(path))
        return CommentResult::KeyRefused;
    const platform::FolderLock lock = changeLock(store);
    Store st = loadStore(store);
    if (!st.existed && text.empty())
        return CommentResult::NothingStored;
    const auto i = st.find(path);
    if (i) {
        if (const auto old = recordText(store, st.records[*i]))
            return replaceText(store, st, *i, *old, text);
    }
    if (text.empty())
        return CommentResult::NothingStored;
    if (i)
        release(st.records[*i]); // it points outside its data file: the new text gets a new record
    return addRecord(store, st, path, text);
}

void COMMENTDROP(const CommentState& store, const std::string& path) {
    const platform::FolderLock lock = changeLock(store);
    if (!findRecord(store, path))
        return;
    Store st = loadStore(store);
    const auto i = st.find(path);
    if (!i)
        return;
    release(st.records[*i]);
    writeStore(store, st);
}

CommentResult COMMENTRENAME(const CommentState& store, const std::string& oldPath,
                            const std::string& newPath) {
    const platform::FolderLock lock = changeLock(store);
    if (!findRecord(store, oldPath))
        return CommentResult::NothingStored;
    Store st = loadStore(store);
    const auto i = st.find(oldPath);
    if (!i)
        return CommentResult::NothingStored;
    if (!keyFits(newPath)) {
        release(st.records[*i]);
        writeStore(store, st);
        return CommentResult::KeyRefused;
    }
    // A record left for the new path by a file that went away outside the program would come
    // first in every look-up and hide the moved comment.
    while (const auto stale = st.find(newPath)) {
        if (*stale == *i)
            break;
        release(st.records[*stale]);
    }
    writeKey(st.records[*i], newPath);
    putI16(&st.lengths[2 * *i], newPath.size());
    writeStore(store, st);
    return CommentResult::Stored;
}

std::optional<int> COMMENTFIND(App& app, const std::string& path) {
    return COMMENTFIND(app.info.comments, path);
}

std::string COMMENTLOAD(App& app, const std::string& path) {
    return COMMENTLOAD(app.info.comments, path);
}

CommentResult COMMENTSAVE(App& app, const std::string& path, const std::string& text) {
    return COMMENTSAVE(app.info.comments, path, text);
}

void COMMENTDROP(App& app, const std::string& path) {
    COMMENTDROP(app.info.comments, path);
}

CommentResult COMMENTRENAME(App& app, const std::string& oldPath, const std::string& newPath) {
    return COMMENTRENAME(app.info.comments, oldPath, newPath);
}

std::optional<CommentNotice> commentNotice(CommentResult result, const std::string& path) {
    switch (result) {
    case CommentResult::StoreFull:
        return CommentNotice{"コメント保存禁止",
                             "コメントファイルが一杯なので、これ以上コメントを保存出来ません。"};
    case CommentResult::KeyRefused:
        return CommentNotice{"コメント保存禁止",
                             path + " はパス名が長すぎるので、コメントを保存出来ません。"};
    case CommentResult::Stored:
    case CommentResult::NothingStored:
        break;
    }
    return std::nullopt;
}
