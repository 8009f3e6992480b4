/*
 * Plays the far end of a serial line on a pseudo-terminal. The constructor opens both ends, makes
 * the line raw and starts one thread, which polls the master end, appends what it reads to the
 * received stream and writes the scripted answers. The stream and the rules are shared with the
 * test under one mutex, and the condition variable wakes waiting tests after a chunk is stored.
 * The destructor stops the thread through a pipe before it closes the descriptors.
 */
#include "pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ostrel::test {
namespace {

[[noreturn]] void fail(const char *what) { throw std::system_error(errno, std::generic_category(), what); }

void writeAll(int fd, const std::uint8_t *data, std::size_t len) {
    // write() may take only part of the data, so the loop moves on by what was accepted and
    // repeats a call that a signal interrupted.
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write to the pseudo-terminal");
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

// Looks at the first `length` bytes of the stream only. An empty tail does not match, so a rule
// with an empty trigger stays silent.
bool endsWith(const Bytes &stream, std::size_t length, const Bytes &tail) {
    return !tail.empty() && length >= tail.size() &&
           std::equal(tail.begin(), tail.end(), stream.begin() + static_cast<std::ptrdiff_t>(length - tail.size()));
}

}  // namespace

PtyLine::PtyLine() {
    char name[256] = {0};
    if (openpty(&masterFd_, &slaveFd_, name, nullptr, nullptr) != 0) fail("openpty");
    devicePath_ = name;
    termios raw{};
    if (tcgetattr(slaveFd_, &raw) != 0) fail("tcgetattr");
    cfmakeraw(&raw);
    if (tcsetattr(slaveFd_, TCSANOW, &raw) != 0) fail("tcsetattr");
    if (pipe2(wakePipe_, O_CLOEXEC) != 0) fail("pipe2");
    // Started last, because serve() uses the master end and the pipe from its first step.
    thread_ = std::thread([this] { serve(); });
}

PtyLine::~PtyLine() {
    const char stop = 's';
    (void)!write(wakePipe_[1], &stop, 1);
    // The thread still polls the descriptors until it has ended, so the join must come before the
    // closes.
    thread_.join();
    for (int fd : {masterFd_, slaveFd_, wakePipe_[0], wakePipe_[1]}) close(fd);
}

void PtyLine::reply(Bytes trigger, Bytes answer) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(trigger), std::move(answer)});
}

void PtyLine::send(const Bytes &bytes) { writeAll(masterFd_, bytes.data(), bytes.size()); }

bool PtyLine::waitDelivered(std::chrono::milliseconds timeout) const {
    // Polls the SDK's end without reading, so the bytes stay there for the SDK.
    pollfd input = {slaveFd_, POLLIN, 0};
    return poll(&input, 1, static_cast<int>(timeout.count())) == 1;
}

Bytes PtyLine::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool PtyLine::waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void PtyLine::serve() {
    pollfd fds[2] = {{masterFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    std::uint8_t chunk[4096];
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        ssize_t n = read(masterFd_, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return;
        }
        std::lock_guard lock(mutex_);
        const std::size_t firstNew = received_.size();
        received_.insert(received_.end(), chunk, chunk + n);
        answerRules(firstNew);
        changed_.notify_all();
    }
}

// A trigger may end anywhere in the new bytes, so every new end position is tried.
void PtyLine::answerRules(std::size_t firstNew) {
    // With 3 old bytes and 2 new ones the ends 4 and 5 are tried; the comparison reaches back into
    // the old bytes, so a trigger split over two reads still matches.
    for (std::size_t end = firstNew + 1; end <= received_.size(); ++end) {
        for (const Rule &rule : rules_) {
            if (endsWith(received_, end, rule.trigger)) writeAll(masterFd_, rule.answer.data(), rule.answer.size());
        }
    }
}

}  // namespace ostrel::test
