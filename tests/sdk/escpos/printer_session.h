// A network session with a fake printer, and the bytes it received, for command tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// A text of the printer module as it appears in the log.
inline std::string printerText(const std::string &text) {
    return "KVEXHWPrinter " + text;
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

// A fresh log and an open network port to a fake printer for every test.
class PrinterSession : public ::testing::Test {
protected:
    void SetUp() override {
        clearLog();
        ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    }
    void TearDown() override { ClosePort(); }

    // The bytes received since the previous call (or since the session opened); empty when
    // the calls in between sent nothing.
    Bytes sent() {
        Bytes all = bytesBeforeMarker(printer, consumed_);
        Bytes fresh(all.begin() + static_cast<long>(std::min(consumed_, all.size())), all.end());
        consumed_ = all.size() + kEndMarker.size();
        return fresh;
    }

    FakePrinter printer;

private:
    std::size_t consumed_ = 0;
};

}  // namespace ostrel::test
