#include "platform/FileWatch.h"

#include "platform/Error.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

FileStamp fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true,
            std::uint64_t(st.st_dev),
            std::uint64_t(st.st_ino),
            std::uint64_t(st.st_size),
            nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim)};
}

FileWatch::FileWatch(std::string path, std::chrono::milliseconds quiet)
    : path_(std::move(path)), quiet_(quiet) {
    accept();
}

bool FileWatch::changed() const {
    return fileStamp(path_) != accepted_;
}

bool FileWatch::settled() {
    const FileStamp now = fileStamp(path_);
    const auto time = std::chrono::steady_clock::now();
    if (now == accepted_) {
        latest_ = now;
        return false;
    }
    if (now != latest_) {
        latest_ = now;
        latestSince_ = time;
        return false;
    }
    return time - latestSince_ >= quiet_;
}

void FileWatch::accept() {
    accepted_ = latest_ = fileStamp(path_);
    latestSince_ = std::chrono::steady_clock::now();
}

void FileWatch::wait() {
    latestSince_ = std::chrono::steady_clock::now();
}

std::string makePrivateFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    if (base.back() != '/')
        base += '/';
    std::string pattern = base + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throwErrno("mkdtemp", pattern);
    return std::string(buffer.data()) + "/";
}

void removeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace platform
