// Two computers on one cable for a test: two network namespaces of their own, joined by
// a veth pair, 10.231.0.1 (the server's) and 10.231.0.2 (another computer of the shop).
// Each namespace lives as long as a process that holds it; the machine's own network is
// not touched. Needs root.
#pragma once

#include <sys/types.h>

#include <string>

namespace ostrel::test {

class NetworkPair {
public:
    NetworkPair();
    ~NetworkPair();
    NetworkPair(const NetworkPair &) = delete;
    NetworkPair &operator=(const NetworkPair &) = delete;

    // Empty when both sides are up; else why not.
    const std::string &failure() const { return failure_; }
    static constexpr const char *kServerAddress = "10.231.0.1";
    static constexpr const char *kClientAddress = "10.231.0.2";
    // A shell command prefix that runs a program on that side ("nsenter -t PID -n ").
    std::string onServer() const { return "nsenter -t " + std::to_string(server_) + " -n "; }
    std::string onClient() const { return "nsenter -t " + std::to_string(client_) + " -n "; }

private:
    pid_t server_ = -1;
    pid_t client_ = -1;
    std::string failure_;
};

}  // namespace ostrel::test
