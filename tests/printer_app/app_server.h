// The printer application's server, started by a test on a free loopback port with its
// state, spool and log in the test's folder. PAPPL puts the socket its sub-commands talk
// to in /run when run as root, so the server gets a mount namespace of its own with a
// private /run, and the sub-commands run in it: nothing of the machine's is touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mtxapp::test {

class AppServer {
public:
    explicit AppServer(const std::string &folder);
    ~AppServer();
    AppServer(const AppServer &) = delete;
    AppServer &operator=(const AppServer &) = delete;

    // Empty when the server answers; else why it does not.
    const std::string &failure() const { return failure_; }
    int port() const { return port_; }
    // "ipp://127.0.0.1:PORT/ipp/print/NAME"
    std::string printerUri(const std::string &name) const;
    // Runs a sub-command against the server (`add`, `status`, ...): its exit status, and
    // what it wrote on standard output and standard error in `output`.
    int run(const std::vector<std::string> &arguments, std::string *output = nullptr) const;
    std::string logTail() const;

private:
    bool start();

    std::string folder_;
    std::string failure_;
    int port_ = -1;
    pid_t pid_ = -1;
};

// Runs a shell command; its exit status, and what it printed in `output`.
int runCommand(const std::string &command, std::string *output = nullptr);
std::string quoted(const std::string &text);

}  // namespace mtxapp::test
