// A part of a test run in a forked process of its own: another process using the SDK at
// the same time, or one that closes its descriptors or changes its user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace ostrel::test {

class ChildProcess {
public:
    // Starts `body` in a child; its result is the child's exit code. Its standard output
    // goes to `out` when given, otherwise to a file read back by console().
    explicit ChildProcess(const std::function<int()> &body, int out = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Waits until the child sleeps in a kernel function whose name holds `where` (true),
    // or has ended or not done so within ten seconds (false). Where the kernel hides its
    // functions, any sleep counts.
    bool waitUntilBlockedIn(const std::string &where);
    // Waits for the end: the exit code, 128 + the signal for a killed child.
    int wait();
    // What the child wrote to standard output, once it has ended.
    std::string console() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::string consolePath_;
};

}  // namespace ostrel::test
