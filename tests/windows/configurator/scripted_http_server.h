// A loopback HTTP server for the WinHTTP client's tests: it answers each connection with
// the next scripted reply (or with silence until the client goes or the server ends), and
// keeps every request it read, head and body, as the client sent it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace configurator::test {

struct ScriptedReply {
    std::string head;  // status line and headers, without the blank line; empty: say nothing
    std::string body;
};

class ScriptedHttpServer {
public:
    explicit ScriptedHttpServer(std::vector<ScriptedReply> replies);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer &) = delete;
    ScriptedHttpServer &operator=(const ScriptedHttpServer &) = delete;

    // "127.0.0.1:PORT"; empty when the server could not listen.
    std::string address() const { return address_; }
    // The requests read so far, each as its bytes.
    std::vector<std::string> requests() const;

private:
    void serve();

    std::vector<ScriptedReply> replies_;
    unsigned long long listener_ = ~0ull;
    std::string address_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace configurator::test
