// writeData over TCP against a raw send() on the same kind of connected socket: what the
// dispatch and its always-on log add to a small command and to a large block.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ostrel.h"

namespace {

// A printer that swallows everything, so that neither side ever waits on the other's buffer.
class DrainingPrinter {
public:
    // Tries random loopback addresses until one accepts a listener on port 9100, since that fixed
    // port may already be taken on some of them. The socket is listening before the thread starts,
    // so a client that connects straight after construction is queued even if serve() has not
    // reached accept() yet.
    DrainingPrinter() {
        std::random_device seed;
        std::uniform_int_distribution<int> octet(1, 254);
        for (int attempt = 0; attempt < 100 && listenFd_ < 0; ++attempt) {
            address_ = "127." + std::to_string(octet(seed)) + "." + std::to_string(octet(seed)) + "." +
                       std::to_string(octet(seed));
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(9100);
            inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
            if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 && listen(fd, 4) == 0) {
                listenFd_ = fd;
            } else {
                close(fd);
            }
        }
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is set before the shutdown, which wakes a blocked accept(), so serve() leaves its
    // loop either way. The join then also waits for the drain threads, and each of those ends only
    // when its client closes the connection.
    ~DrainingPrinter() {
        stopping_ = true;
        shutdown(listenFd_, SHUT_RDWR);
        close(listenFd_);
        thread_.join();
    }
    const std::string &address() const { return address_; }

private:
    void serve() {
        std::vector<std::thread> drains;
        while (!stopping_) {
            int fd = accept(listenFd_, nullptr, nullptr);
            if (fd < 0) break;
            // The descriptor is captured by value because the loop variable is gone by the next
            // pass; the thread owns it from here and closes it.
            drains.emplace_back([fd] {
                std::vector<char> sink(1 << 16);
                // recv() gives 0 once the peer has closed and a negative number on an error; both
                // end the drain.
                while (recv(fd, sink.data(), sink.size(), 0) > 0) {
                }
                close(fd);
            });
        }
        // A std::thread that is still joinable when destroyed terminates the program.
        for (auto &drain : drains) drain.join();
    }

    std::string address_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Created by the first benchmark that asks for it and then shared, so both sides talk to the same
// listener.
DrainingPrinter &printer() {
    static DrainingPrinter instance;
    return instance;
}

int connectRaw() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(9100);
    inet_pton(AF_INET, printer().address().c_str(), &sa.sin_addr);
    connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    return fd;
}

// send() may take only part of a block, so the pointer and the remaining length advance by what
// was accepted. MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that
// would end the process.
void sendAllRaw(int fd, const unsigned char *bytes, std::size_t len) {
    while (len > 0) {
        ssize_t n = send(fd, bytes, len, MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
}

std::vector<unsigned char> payload(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

// The port is opened and closed outside the timed loop, so connecting is not measured.
void BM_WriteData(benchmark::State &state) {
    auto bytes = payload(static_cast<std::size_t>(state.range(0)));
    if (OpenPort(PORT_NET, printer().address().c_str()) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        // The request is emptied and filled again in each pass, so this preparation counts towards
        // the measured time.
        emptyAttribute(&al);
        al.cmdBuf = bytes.data();
        al.cmdBufLen = static_cast<int>(bytes.size());
        benchmark::DoNotOptimize(writeData(&al));
    }
    ClosePort();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_RawSend(benchmark::State &state) {
    auto bytes = payload(static_cast<std::size_t>(state.range(0)));
    int fd = connectRaw();
    for (auto _ : state) sendAllRaw(fd, bytes.data(), bytes.size());
    close(fd);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// These sizes are both the benchmark arguments and the suffixes printRatio() looks up, as in
// "BM_RawSend/3".
constexpr int kSmallCommand = 3;
constexpr int kLargeBlock = 1 << 20;

BENCHMARK(BM_WriteData)->Arg(kSmallCommand)->Arg(kLargeBlock);
BENCHMARK(BM_RawSend)->Arg(kSmallCommand)->Arg(kLargeBlock);

// Keeps each run's time per iteration so that main() can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const auto &run : runs) {
            // Aggregates such as means and failed runs are left out. A later run with the same
            // name replaces the earlier time.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

// Prints nothing if either time is missing, for example when a filter ran only one side. Times of
// 3000 and 2000 print as 1.50.
void printRatio(const RatioReporter &reporter, const char *what, int size) {
    auto sdk = reporter.nanoseconds.find("BM_WriteData/" + std::to_string(size));
    auto raw = reporter.nanoseconds.find("BM_RawSend/" + std::to_string(size));
    if (sdk == reporter.nanoseconds.end() || raw == reporter.nanoseconds.end()) return;
    std::printf("ratio writeData / raw send, %s: %.2f\n", what, sdk->second / raw->second);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "3-byte command (log included)", kSmallCommand);
    printRatio(reporter, "1 MiB block", kLargeBlock);
    benchmark::Shutdown();
    return 0;
}
