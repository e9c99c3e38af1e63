#pragma once
// Programs started on their own, beside this one: never through a shell, the arguments handed
// over as they are.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The executable a program name stands for: a name holding "/" as it is, else the first
// executable file of that name in the folders of PATH (empty entries, the current folder, are
// skipped). nullopt when there is none.
std::optional<std::string> findExecutable(const std::string& name);

// A started program. It gets /dev/null as its input and a process group of its own (a Ctrl+C
// meant for this program does not reach it).
class ChildProcess {
public:
    // argv[0] is looked up with findExecutable. nullopt when it cannot be found or started.
    static std::optional<ChildProcess> start(const std::vector<std::string>& argv);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A program still running is left running: it belongs to the user now.
    ~ChildProcess();

    // False once the program has ended (it is reaped then).
    bool running();
    int pid() const { return pid_; }

private:
    explicit ChildProcess(int pid) : pid_(pid) {}
    void reap();
    int pid_ = -1;
    bool ended_ = false;
};

} // namespace platform
