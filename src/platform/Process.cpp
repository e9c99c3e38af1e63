/*
 * Finds a program, starts it with posix_spawn and follows it with waits that do not block. The
 * start resolves the first argument to a path, builds the argument array and spawns under the
 * attributes held by SpawnSetup. The resulting object carries the child's pid, and a move hands it
 * on. Polling, destruction and move assignment go through the same wait, which collects an ended
 * child and leaves a running one alone.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// The regular-file test matters because folders usually pass the X_OK check too.
bool executableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Spawn attributes and file actions, released on every path out.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
        // The signal mask and ignored signals would otherwise carry over into the new program; the
        // flags below make these attributes count.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

std::optional<std::string> findExecutable(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string::npos)
        return executableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= folders.size()) {
        // The min turns npos into the end of the text. For "/a:/b" the rounds cover 0 to 2 and 3
        // to 5, then from is 6 and the loop ends.
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string folder = folders.substr(from, to - from);
        from = to + 1;
        if (folder.empty())
            continue;
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        if (executableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv) {
    if (argv.empty())
        return std::nullopt;
    const std::optional<std::string> program = findExecutable(argv.front());
    if (!program)
        return std::nullopt;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv, which outlives the call; the child's argv[0] stays the name
    // as given, not the path found.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnSetup setup;
    pid_t pid = -1;
    if (posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, args.data(), environ) != 0)
        return std::nullopt;
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), ended_(other.ended_) {
    // The emptied object must not wait for a child that now belongs to this one.
    other.pid_ = -1;
    other.ended_ = true;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        reap();
        pid_ = other.pid_;
        ended_ = other.ended_;
        other.pid_ = -1;
        other.ended_ = true;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    reap();
}

void ChildProcess::reap() {
    if (pid_ > 0 && !ended_)
        running();
}

bool ChildProcess::running() {
    // After the child is reaped the system may give its pid to another process, so it is not
    // waited for again.
    if (pid_ <= 0 || ended_)
        return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return true;
    ended_ = true; // ended, or reaped by someone else (ECHILD)
    return false;
}

} // namespace platform
