#include "info/CommentStore.h"

#include "core/App.h"
#include "platform/Error.h"
#include "platform/Files.h"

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
// Candidate records this close together are read in one go: one read beats many small ones.
constexpr std::size_t kRunGap = 16;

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

[[noreturn]] void failAndClose(int fd, const char* operation, const std::string& path) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    platform::throwErrno(operation, path);
}

// Up to size bytes of a file from offset on, fewer where the file ends sooner; none when the file
// is missing or offset lies past its end. Look-ups read only what they compare.
std::optional<Bytes> readRange(const std::string& path, std::uint64_t offset, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        platform::throwErrno("open", path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        failAndClose(fd, "stat", path);
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    if (!S_ISREG(st.st_mode) || offset > fileSize) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes out(static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset)));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n =
            ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failAndClose(fd, "read", path);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

Bytes readIfExists(const std::string& path) {
    return platform::fileExists(path) ? platform::readFile(path) : Bytes{};
}

// The text a record points to; none when the record points outside its data file.
std::optional<Bytes> recordText(const CommentState& s, const Record& r) {
    const std::int32_t offset = offsetOf(r);
    const std::int32_t length = lengthOf(r);
    if (!validDigit(r[kDigitAt]) || offset < 0 || length < 0)
        return std::nullopt;
    auto text = readRange(dataPath(s, digitOf(r)), static_cast<std::uint64_t>(offset),
                          static_cast<std::size_t>(length));
    if (!text || text->size() != static_cast<std::size_t>(length))
        return std::nullopt;
    return text;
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

// The first record keyed by path. The length index filters; only candidates are read.
std::optional<Match> findRecord(const CommentState& s, const std::string& path) {
    if (!keyFits(path) || !platform::fileExists(lengthPath(s)))
        return std::nullopt;
    const auto candidates = candidatesOfLength(platform::readFile(lengthPath(s)), path.size());
    for (std::size_t c = 0; c < candidates.size();) {
        std::size_t last = c;
        while (last + 1 < candidates.size() && candidates[last + 1] - candidates[last] <= kRunGap)
            ++last;
        const std::size_t first = candidates[c];
        const Bytes run = readRange(dirPath(s), kHeaderSize + kRecordSize * first,
                                    kRecordSize * (candidates[last] - first + 1))
                              .value_or(Bytes{});
        for (; c <= last; ++c) {
            const std::size_t at = kRecordSize * (candidates[c] - first);
            if (at + kRecordSize > run.size())
                return std::nullopt; // the directory ends before this record
            if (keyMatches(&run[at], path)) {
                Match m;
                m.index = static_cast<int>(candidates[c]);
                std::copy_n(&run[at], kRecordSize, m.record.begin());
                return m;
            }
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

// Both files are replaced whole (temporary file, then rename): an interruption leaves the old
// file or the new one, never a mixture.
void writeStore(const CommentState& s, const Store& st) {
    Bytes dir(kHeaderSize + kRecordSize * st.records.size());
    dir[0] = static_cast<std::uint8_t>(st.digit);
    putI32(&dir[1], st.headerLength);
    for (std::size_t i = 0; i < st.records.size(); ++i)
        std::copy(st.records[i].begin(), st.records[i].end(), &dir[kHeaderSize + kRecordSize * i]);
    platform::writeFileAtomic(dirPath(s), dir);
    if (!st.existed || st.lengths != st.lengthsRead)
        platform::writeFileAtomic(lengthPath(s), st.lengths);
}

bool isEmptied(const Bytes& text) {
    return text.size() == 1 && text[0] == 0;
}

CommentResult replaceText(const CommentState& s, Store& st, std::size_t i, const Bytes& old,
                          const std::string& text) {
    if (isEmptied(old) ? text.empty()
                       : std::equal(old.begin(), old.end(), text.begin(), text.end()))
        return CommentResult::NothingStored;
    const Bytes fresh = text.empty() ? Bytes{0} : Bytes(text.begin(), text.end());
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
    platform::writeFileAtomic(dataPath(s, digit), content);
    writeStore(s, st);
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
    platform::writeFileAtomic(dataPath(s, digit), data);
    writeStore(s, st);
    return CommentResult::Stored;
}

} // namespace

std::optional<int> COMMENTFIND(const CommentState& store, const std::string& path) {
    const auto m = findRecord(store, path);
    if (!m)
        return std::nullopt;
    return m->index;
}

std::string COMMENTLOAD(const CommentState& store, const std::string& path) {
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
