#include "info/CommentStore.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "info/CommentStoreCommit.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "ui/Toolkit.h"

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
// Far above any store the program writes (a comment box holds 32767 characters, a data file is
// left past 5,000,000 bytes): anything larger is not ours, and is never read whole.
constexpr std::size_t kMaxRecords = 250'000;
constexpr std::uint64_t kMaxDirectory = kHeaderSize + kRecordSize * kMaxRecords;
constexpr std::uint64_t kMaxLengths = 2 * kMaxRecords;
constexpr std::uint64_t kMaxDataFile = std::uint64_t{64} << 20;
constexpr std::size_t kMaxText = std::size_t{8} << 20;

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

// A store file larger than the store can be: the change is refused, a look-up finds nothing.
struct StoreTooLarge {
    std::string path;
};

// The whole file, or none when it is missing; a file above limit is refused unread.
std::optional<Bytes> readBounded(const std::string& path, std::uint64_t limit) {
    const PositionalFile file(path);
    if (!file.exists())
        return std::nullopt;
    const auto size = file.size();
    if (!size)
        return std::nullopt;
    if (*size > limit)
        throw StoreTooLarge{path};
    Bytes out(static_cast<std::size_t>(*size));
    out.resize(file.readAt(0, out.data(), out.size()));
    return out;
}

void refuseAbove(const std::string& path, std::uint64_t limit) {
    const PositionalFile file(path);
    if (file.exists() && file.size().value_or(0) > limit)
        throw StoreTooLarge{path};
}

Bytes readIfExists(const std::string& path, std::uint64_t limit) {
    return readBounded(path, limit).value_or(Bytes{});
}

// The text a record points to; none when the record points outside its data file.
std::optional<Bytes> recordText(const CommentState& s, const Record& r) {
    const std::int32_t offset = offsetOf(r);
    const std::int32_t length = lengthOf(r);
    if (!validDigit(r[kDigitAt]) || offset < 0 || length < 0 ||
        static_cast<std::size_t>(length) > kMaxText)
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
    if (!keyFits(path))
        return std::nullopt;
    const auto lengths = readBounded(lengthPath(s), kMaxLengths);
    if (!lengths)
        return std::nullopt;
    const auto candidates = candidatesOfLength(*lengths, path.size());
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

// The whole store in memory, for the routines that change it. A store whose parts disagree (a
// length index missing, cut or out of step with the directory, a directory cut inside a record)
// is rebuilt from what can be read: the directory holds the keys, so the length index follows
// from it; damaged files are kept aside before anything is written over them.
struct Store {
    bool existed = false;        // there was a store: a length index or directory records
    bool lengthsPresent = false; // "FILNM_LNG" was there
    bool rebuilt = false;        // the files disagreed and were put in step again
    Bytes lengthsRead;
    Bytes lengths;
    char digit = '0';
    std::int32_t headerLength = 0;
    std::vector<Record> records;
    std::vector<std::string> damaged; // store files the rebuilt store no longer matches

    std::optional<std::size_t> find(const std::string& path) const {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (getI16(&lengths[2 * i]) == static_cast<std::int16_t>(path.size()) &&
                keyMatches(records[i].data(), path))
                return i;
        return std::nullopt;
    }
};

bool released(const Record& r) {
    return r[0] == 0;
}

// The byte length of a record's key; for a released record the length its key had.
std::size_t keyLength(const Record& r) {
    const auto* key = reinterpret_cast<const char*>(r.data());
    return released(r) ? 1 + strnlen(key + 1, kKeyField - 1) : strnlen(key, kKeyField);
}

// A directory without its header: the current data file is the highest one in use, its length
// the end of its last text.
void deriveHeader(Store& st) {
    for (const Record& r : st.records)
        if (validDigit(r[kDigitAt]) && digitOf(r) > st.digit)
            st.digit = digitOf(r);
    for (const Record& r : st.records)
        if (digitOf(r) == st.digit && offsetOf(r) >= 0 && lengthOf(r) >= 0)
            st.headerLength = std::max<std::int32_t>(
                st.headerLength, static_cast<std::int32_t>(std::min<std::int64_t>(
                                     std::int64_t{offsetOf(r)} + lengthOf(r), INT32_MAX)));
}

// The length index the directory's records call for; entries of released records are kept.
void rebuildLengths(Store& st) {
    const std::size_t entries = st.lengthsRead.size() / 2;
    st.lengths.assign(2 * st.records.size(), 0);
    for (std::size_t i = 0; i < st.records.size(); ++i) {
        const Record& r = st.records[i];
        const bool keep = i < entries && released(r);
        putI16(&st.lengths[2 * i],
               keep ? static_cast<std::uint16_t>(getI16(&st.lengthsRead[2 * i])) : keyLength(r));
    }
}

Store loadStore(const CommentState& s) {
    Store st;
    const auto lengthsFile = readBounded(lengthPath(s), kMaxLengths);
    const Bytes dir = readIfExists(dirPath(s), kMaxDirectory);
    const std::size_t dirRecords =
        dir.size() >= kHeaderSize ? (dir.size() - kHeaderSize) / kRecordSize : 0;
    st.lengthsPresent = lengthsFile.has_value();
    st.existed = st.lengthsPresent || dirRecords > 0;
    if (!st.existed) {
        // A data file without any index: kept aside before the first comment begins a new one.
        if (!readIfExists(dataPath(s, '0'), kMaxDataFile).empty())
            st.damaged.push_back("COM_DAT0");
        return st;
    }
    st.lengthsRead = lengthsFile.value_or(Bytes{});
    st.records.resize(dirRecords);
    for (std::size_t i = 0; i < dirRecords; ++i)
        std::copy_n(&dir[kHeaderSize + kRecordSize * i], kRecordSize, st.records[i].begin());
    if (dir.size() >= kHeaderSize) {
        if (validDigit(dir[0]))
            st.digit = static_cast<char>(dir[0]);
        st.headerLength = getI32(&dir[1]);
    } else {
        deriveHeader(st);
    }
    rebuildLengths(st);
    if (st.lengthsPresent && st.lengths != st.lengthsRead)
        st.damaged.push_back("FILNM_LNG");
    if (!dir.empty() && dir.size() != kHeaderSize + kRecordSize * dirRecords)
        st.damaged.push_back("COM_DIR");
    st.rebuilt = !st.lengthsPresent || !st.damaged.empty();
    return st;
}

// What a rebuild has to tell the user, gathered while someone listens (the App forms, the
// start-up check); a rebuild nobody listens to is told by the next check.
struct RepairNews {
    bool rebuilt = false;
    std::vector<std::string> keptAside;
};

thread_local RepairNews* listener = nullptr;

class ListenForRepairs {
public:
    ListenForRepairs() : outer_(listener) { listener = &news_; }
    ~ListenForRepairs() { listener = outer_; }
    ListenForRepairs(const ListenForRepairs&) = delete;
    ListenForRepairs& operator=(const ListenForRepairs&) = delete;

    std::optional<CommentNotice> notice() const;

private:
    RepairNews news_;
    RepairNews* outer_;
};

// A free name beside the damaged file that says what it is.
std::string asideName(const std::string& path) {
    std::string name = path + ".damaged";
    for (int n = 2; platform::fileExists(name) || platform::folderExists(name); ++n)
        name = path + ".damaged-" + std::to_string(n);
    return name;
}

// Keeps a copy of every damaged file before the change writes over it.
void keepDamagedAside(const CommentState& s, const Store& st) {
    std::vector<std::string> kept;
    for (const auto& name : st.damaged) {
        const std::string aside = asideName(s.folder + name);
        platform::copyFile(s.folder + name, aside);
        kept.push_back(aside);
    }
    if ((!st.rebuilt && kept.empty()) || !listener)
        return;
    listener->rebuilt = true;
    listener->keptAside.insert(listener->keptAside.end(), kept.begin(), kept.end());
}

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

// Writes the directory, the length index when it changed, and the data file given, as one
// commit; damaged files are kept aside first.
void writeStore(const CommentState& s, const Store& st, DataFile data = {}) {
    keepDamagedAside(s, st);
    commentstore::StagedCommit writes(s.folder);
    if (data.bytes)
        writes.stage(std::string("COM_DAT") + data.digit, *data.bytes);
    writes.stage("COM_DIR", directoryBytes(st));
    if (!st.lengthsPresent || st.lengths != st.lengthsRead)
        writes.stage("FILNM_LNG", st.lengths);
    writes.commit();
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
    const Bytes data = readIfExists(dataPath(s, digit), kMaxDataFile);
    if (offset + old.size() > data.size())
        return CommentResult::NothingStored; // the file shrank since the look-up
    if (data.size() - old.size() + fresh.size() > kMaxDataFile)
        return CommentResult::TooLarge;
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
    if (st.records.size() >= kMaxRecords)
        return CommentResult::TooLarge;
    char digit = st.digit;
    // The first comment ever begins a new "COM_DAT0" (an old one was kept aside).
    Bytes data = st.existed ? readIfExists(dataPath(s, digit), kMaxDataFile) : Bytes{};
    if (data.size() > kRolloverSize) {
        if (digit == '9')
            return CommentResult::StoreFull;
        ++digit;
        data = readIfExists(dataPath(s, digit), kMaxDataFile);
    }
    if (data.size() + text.size() > kMaxDataFile)
        return CommentResult::TooLarge;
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
// change is built on files another change is replacing. Whoever takes the lock first after a
// change was cut short finishes or undoes it.
class ChangeLock {
public:
    explicit ChangeLock(const CommentState& s)
        : lock_(s.folder, platform::FolderLock::Kind::Exclusive) {
        commentstore::settleCommit(s.folder);
    }

private:
    platform::FolderLock lock_;
};

class ReadLock {
public:
    explicit ReadLock(const CommentState& s) {
        for (;;) {
            lock_.emplace(s.folder, platform::FolderLock::Kind::Shared);
            if (!commentstore::commitPending(s.folder))
                return;
            lock_.reset();
            try {
                const ChangeLock settle(s);
            } catch (const platform::PlatformError&) {
                // A folder that refuses the roll-forward: read what is there.
                lock_.emplace(s.folder, platform::FolderLock::Kind::Shared);
                return;
            }
        }
    }

private:
    std::optional<platform::FolderLock> lock_;
};

} // namespace

std::optional<int> COMMENTFIND(const CommentState& store, const std::string& path) {
    try {
        const ReadLock lock(store);
        const auto m = findRecord(store, path);
        if (!m)
            return std::nullopt;
        return m->index;
    } catch (const StoreTooLarge&) {
        return std::nullopt;
    }
}

std::string COMMENTLOAD(const CommentState& store, const std::string& path) {
    try {
        const ReadLock lock(store);
        const auto m = findRecord(store, path);
        if (!m)
            return {};
        const auto text = recordText(store, m->record);
        if (!text || isEmptied(*text))
            return {};
        return std::string(text->begin(), text->end());
    } catch (const StoreTooLarge&) {
        return {};
    }
}

CommentResult COMMENTSAVE(const CommentState& store, const std::string& path,
                          const std::string& text) {
    if (!keyFits(path))
        return CommentResult::KeyRefused;
    if (text.size() > kMaxText)
        return CommentResult::TooLarge;
    try {
        const ChangeLock lock(store);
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
            release(st.records[*i]); // it points outside its data file: a new record takes it
        return addRecord(store, st, path, text);
    } catch (const StoreTooLarge&) {
        return CommentResult::TooLarge;
    }
}

void COMMENTDROP(const CommentState& store, const std::string& path) {
    try {
        const ChangeLock lock(store);
        if (!findRecord(store, path))
            return;
        Store st = loadStore(store);
        const auto i = st.find(path);
        if (!i)
            return;
        release(st.records[*i]);
        writeStore(store, st);
    } catch (const StoreTooLarge&) {
        // Not a store of ours: nothing in it is released.
    }
}

CommentResult COMMENTRENAME(const CommentState& store, const std::string& oldPath,
                            const std::string& newPath) {
    try {
        const ChangeLock lock(store);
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
        // A record left for the new path by a file that went away outside the program would
        // come first in every look-up and hide the moved comment.
        while (const auto stale = st.find(newPath)) {
            if (*stale == *i)
                break;
            release(st.records[*stale]);
        }
        writeKey(st.records[*i], newPath);
        putI16(&st.lengths[2 * *i], newPath.size());
        writeStore(store, st);
        return CommentResult::Stored;
    } catch (const StoreTooLarge&) {
        return CommentResult::TooLarge;
    }
}

std::optional<CommentNotice> COMMENTCHECK(const CommentState& store) {
    const ListenForRepairs listen;
    try {
        const ChangeLock lock(store);
        std::vector<std::string> names = commentstore::storeFileNames();
        for (const auto& name : commentstore::storeFileNames())
            names.push_back(name + "~");
        names.push_back(commentstore::commitRecordName());
        platform::removeLeftoverTemps(store.folder, names);
        for (char digit = '0'; digit <= '9'; ++digit)
            refuseAbove(dataPath(store, digit), kMaxDataFile);
        const Store st = loadStore(store);
        if (st.existed && st.rebuilt)
            writeStore(store, st);
    } catch (const StoreTooLarge& e) {
        return CommentNotice{"コメントファイル",
                             e.path +
                                 " はコメントファイルとしては大き過ぎるので、読み込みません。"};
    }
    return listen.notice();
}

namespace {

std::optional<CommentNotice> ListenForRepairs::notice() const {
    if (!news_.rebuilt)
        return std::nullopt;
    std::string text = "コメントファイルが壊れていたので、読める所から作り直しました。";
    if (!news_.keptAside.empty()) {
        text += "\r壊れたファイルは次の名前で残してあります:";
        for (const auto& path : news_.keptAside)
            text += "\r" + path;
    }
    return CommentNotice{"コメントファイルの修復", text};
}

// A change of the App forms tells a rebuild it made once, after the change.
template <class Change> auto toldAfter(App& app, Change&& change) {
    const ListenForRepairs listen;
    const auto result = change();
    if (const auto notice = listen.notice())
        app.tk.messageBox(0, notice->text, notice->title);
    return result;
}

} // namespace

namespace {

// A look-up of the App forms that meets a lock held elsewhere finds nothing, and so do the
// look-ups of the next seconds: a page of rows does not wait once per row.
template <class Result, class Lookup> Result lookUp(App& app, Lookup&& lookup) {
    CommentState& store = app.info.comments;
    const auto now = std::chrono::steady_clock::now();
    if (now < store.readsPausedUntil)
        return Result{};
    try {
        return lookup(store);
    } catch (const platform::FolderBusy&) {
        store.readsPausedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        return Result{};
    }
}

} // namespace

std::optional<int> COMMENTFIND(App& app, const std::string& path) {
    return lookUp<std::optional<int>>(
        app, [&](const CommentState& store) { return COMMENTFIND(store, path); });
}

std::string COMMENTLOAD(App& app, const std::string& path) {
    return lookUp<std::string>(app,
                               [&](const CommentState& store) { return COMMENTLOAD(store, path); });
}

CommentResult COMMENTSAVE(App& app, const std::string& path, const std::string& text) {
    return toldAfter(app, [&] { return COMMENTSAVE(app.info.comments, path, text); });
}

void COMMENTDROP(App& app, const std::string& path) {
    toldAfter(app, [&] {
        COMMENTDROP(app.info.comments, path);
        return 0;
    });
}

CommentResult COMMENTRENAME(App& app, const std::string& oldPath, const std::string& newPath) {
    return toldAfter(app, [&] { return COMMENTRENAME(app.info.comments, oldPath, newPath); });
}

void COMMENTCHECK(App& app) {
    std::optional<CommentNotice> notice;
    if (ownFileStep(app, [&] { notice = COMMENTCHECK(app.info.comments); }) && notice)
        app.tk.messageBox(0, notice->text, notice->title);
}

std::optional<CommentNotice> commentNotice(CommentResult result, const std::string& path) {
    switch (result) {
    case CommentResult::StoreFull:
        return CommentNotice{"コメント保存禁止",
                             "コメントファイルが一杯なので、これ以上コメントを保存出来ません。"};
    case CommentResult::KeyRefused:
        return CommentNotice{"コメント保存禁止",
                             path + " はパス名が長すぎるので、コメントを保存出来ません。"};
    case CommentResult::TooLarge:
        return CommentNotice{
            "コメント保存禁止",
            "コメントかコメントファイルが大き過ぎるので、コメントを保存出来ません。"};
    case CommentResult::Stored:
    case CommentResult::NothingStored:
        break;
    }
    return std::nullopt;
}
