// What the network dialog talks to in tests, each on a loopback address of its own: an
// HTTP server with scripted replies that records the requests, a listener that never
// answers, and an address where nothing listens.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace configurator::test {

struct ScriptedReply {
    unsigned status = 200;
    std::string body;
    std::string location;  // a Location header when not empty
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string authorization;
    std::string body;
};

class ScriptedHttpServer {
public:
    ScriptedHttpServer();
    ~ScriptedHttpServer();

    // "address:port", as a user types it in the dialog.
    const std::string &address() const { return address_; }
    // The reply to every request from now on.
    void replyWith(ScriptedReply reply);
    std::vector<RecordedRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string address_;
};

// Takes connections (the kernel completes them) and never answers.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    const std::string &address() const { return address_; }

private:
    int fd_ = -1;
    std::string address_;
};

// "address:port" where nothing listens: a connection there is refused.
std::string unusedAddress();

}  // namespace configurator::test
