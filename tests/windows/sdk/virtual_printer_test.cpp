// Ostrel.dll against the virtual printer: receipts over TCP and over the printer's
// pseudo-terminal as COM9, each checked byte for byte against the raw bytes the printer
// saved, and the status replies read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ostrel.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::set<std::string> savedReceipts(const std::string &folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\receipt-*.bin").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The raw bytes of the first receipt saved after `before` was listed (the printer saves
// a receipt at its cut); empty when none came within five seconds.
Bytes nextReceipt(const std::string &folder, const std::set<std::string> &before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string &name : savedReceipts(folder)) {
            if (before.count(name) != 0) continue;
            std::ifstream in(folder + "\\" + name, std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

int send(const Bytes &bytes) {
    Bytes copy = bytes;
    emptyAttribute(&al);
    al.cmdBuf = copy.data();
    al.cmdBufLen = static_cast<int>(copy.size());
    const int sent = writeData(&al);
    emptyAttribute(&al);
    return sent;
}

class VirtualPrinterTest : public testing::Test {
protected:
    void SetUp() override {
        if (host_.empty() || output_.empty()) GTEST_SKIP() << "run through with_virtual_printer.sh";
    }
    const std::string host_ = environment("OSTREL_VP_HOST");
    const std::string com_ = environment("OSTREL_VP_COM");
    const std::string output_ = environment("OSTREL_VP_OUTPUT");
};

// Reset, "Pão de queijo" in PC860 (ESC t 3, 0x84 for ã), a feed, and a full cut.
const Bytes kReceipt = {0x1B, 0x40, 0x1B, 0x74, 0x03, 'P', 0x84, 'o', ' ', 'd', 'e', ' ', 'q', 'u', 'e',
                        'i',  'j',  'o',  0x0A, 0x1B, 0x64, 0x03, 0x1D, 0x56, 0x00};

TEST_F(VirtualPrinterTest, NetworkReceipt_ArrivesByteForByteAndTheStatusIsRead) {
    const auto before = savedReceipts(output_);
    ASSERT_EQ(OpenPort(PORT_NET, host_.c_str()), 0);
    EXPECT_EQ(QueryErrState(), 0);
    EXPECT_EQ(send(kReceipt), static_cast<int>(kReceipt.size()));
    // The paper sensor reports paper present: DLE EOT 4 with bits 2-3 and 5-6 clear.
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(4), 0);
    ASSERT_EQ(ClosePort(), 0);
    const Bytes saved = nextReceipt(output_, before);
    ASSERT_GE(saved.size(), kReceipt.size());
    // The status requests went before the receipt; the receipt's bytes end what was saved.
    EXPECT_TRUE(std::equal(kReceipt.rbegin(), kReceipt.rend(), saved.rbegin()));
}

TEST_F(VirtualPrinterTest, SerialReceipt_OnTheComPortAtTheLineSettingsChosen) {
    const auto before = savedReceipts(output_);
    ASSERT_EQ(OpenPort(PORT_SERIAL, com_.c_str()), 0);
    Kvex_set_speed(19200);
    ASSERT_EQ(Kvex_set_parity(8, 1, 'n'), 0);
    EXPECT_EQ(send(kReceipt), static_cast<int>(kReceipt.size()));
    EXPECT_EQ(QueryErrState(), 0);
    ASSERT_EQ(ClosePort(), 0);
    const Bytes saved = nextReceipt(output_, before);
    ASSERT_GE(saved.size(), kReceipt.size());
    EXPECT_TRUE(std::equal(kReceipt.begin(), kReceipt.end(), saved.begin()));
}

TEST_F(VirtualPrinterTest, SerialLineSettings_RefusedArgumentsKeepTheirCodes) {
    ASSERT_EQ(OpenPort(PORT_SERIAL, com_.c_str()), 0);
    struct Case {
        int dataBits, stopBits, parity, code;
    };
    for (const Case &c : {Case{6, 1, 'n', -2}, Case{8, 1, 'x', -3}, Case{8, 3, 'n', -4}, Case{7, 2, 'E', 0}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Kvex_set_parity(c.dataBits, c.stopBits, c.parity), c.code);
    }
    EXPECT_EQ(ClosePort(), 0);
}

TEST_F(VirtualPrinterTest, MissingPrinters_FailWithTheirCodes) {
    EXPECT_EQ(OpenPort(PORT_SERIAL, "COM250"), -1);
    EXPECT_EQ(OpenPort(PORT_NET, "not an address"), -1);
    // Nothing listens on port 9100 of this address.
    EXPECT_EQ(OpenPort(PORT_NET, "127.0.0.254"), -1);
}

}  // namespace
