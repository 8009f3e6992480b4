// A network session with a fake printer, and the bytes it received, for command tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_printer.h"
#include "ostrel.h"
#include "test_log.h"

namespace ostrel::test {

// Written after the command under test; once the printer holds it, everything sent before
// it has arrived. No command of the SDK sends these bytes.
inline const Bytes kEndMarker = {0xFF, 0xA5, 0x5A, 0xFF};

// Sends the end marker through the dispatch and returns everything the printer received
// before it. `alreadyChecked` bytes (earlier markers included) were there before.
inline Bytes bytesBeforeMarker(const FakePrinter &printer, std::size_t alreadyChecked) {
    Bytes marker = kEndMarker;
    emptyAttribute(&al);
    al.cmdBuf = marker.data();
    al.cmdBufLen = static_cast<int>(marker.size());
    EXPECT_EQ(writeData(&al), static_cast<int>(marker.size()));
    emptyAttribute(&al);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        Bytes got = printer.received();
        if (got.size() >= alreadyChecked + marker.size() && std::equal(marker.begin(), marker.end(), got.end() - static_cast<long>(marker.size()))) {
            got.resize(got.size() - marker.size());
            return got;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the end marker never arrived";
            return got;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The texts of the printer module's lines, in order (the transports' plain lines dropped).
inline std::vector<std::string> printerTexts() {
    std::vector<std::string> tagged;
    for (const std::string &text : logTexts()) {
        if (text.rfind("KVEXHWPrinter ", 0) == 0) tagged.push_back(text);
    }
    return tagged;
}

inline Bytes textBytes(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// What a printer received, step by step: each call gives the bytes that arrived since the
// previous call (or since it was made); empty when the calls in between sent nothing.
// The session it sends its end marker on must be open.
class SentBytes {
public:
    explicit SentBytes(const FakePrinter &printer) : printer_(printer) {}
    Bytes operator()() {
        Bytes all = bytesBeforeMarker(printer_, consumed_);
        Bytes fresh(all.begin() + static_cast<long>(std::min(consumed_, all.size())), all.end());
        consumed_ = all.size() + kEndMarker.size();
        return fresh;
    }

private:
    const FakePrinter &printer_;
    std::size_t consumed_ = 0;
};

// A fresh log and an open network port to a fake printer for every test.
class PrinterSession : public ::testing::Test {
protected:
    void SetUp() override {
        clearLog();
        ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    }
    void TearDown() override { ClosePort(); }

    FakePrinter printer;
    SentBytes sent{printer};
};

// One command called on a closed port, and the code it must return for the failed write.
struct WriteFailureCase {
    const char *name;
    std::function<int()> call;
    int code;
};

// Opens and closes a network port, then runs every call: the port kind stays network, so
// each reaches the closed transport, must return its write-failure code, and sends nothing.
inline void expectWriteFailuresOnClosedPort(const std::vector<WriteFailureCase> &cases) {
    FakePrinter printer;
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    ASSERT_EQ(ClosePort(), 0);
    for (const WriteFailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        EXPECT_EQ(c.call(), c.code);
        EXPECT_TRUE(logHas("Kvex_net_write err:-1\n"));
    }
    EXPECT_EQ(printer.received(), Bytes{});
}

}  // namespace ostrel::test
