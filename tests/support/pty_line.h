// A real pseudo-terminal standing in for a serial printer line. The SDK opens
// devicePath() as its serial device; this side plays the printer: it records every byte
// the SDK writes and answers scripted replies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

class PtyLine {
public:

    // The line starts raw (no echo, no output processing, blocking reads), so bytes
    // pass unchanged in both directions.
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    // Path of the terminal device to pass to OpenPort(PORT_SERIAL, ...).
    const std::string &devicePath() const { return devicePath_; }

    // Sends `answer` each time the received stream ends with `trigger`.
    void reply(Bytes trigger, Bytes answer);
    // Sends bytes to the SDK now, as the printer.
    void send(const Bytes &bytes);
    // Waits until bytes sent have reached the SDK's side of the line (they travel
    // asynchronously); false on time-out.
    bool waitDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Everything the SDK wrote so far.
    Bytes received() const;
    // Waits until at least `count` bytes have arrived; false on time-out.
    bool waitForBytes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    struct Rule {
        Bytes trigger;
        Bytes answer;
    };

    void serve();
    void answerRules(std::size_t firstNew);

    int masterFd_ = -1;
    // Held open so that the line stays up while the SDK closes and reopens its side.
    int slaveFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::string devicePath_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Bytes received_;
    std::vector<Rule> rules_;
    std::thread thread_;
};

}  // namespace ostrel::test
