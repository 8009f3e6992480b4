// The tools' handle-based entry points over loopback TCP and a serial line (a
// pseudo-terminal on Linux, the virtual printer's COM port on Windows): what each call
// sends, which handle is live, what a re-open leaves behind, the drawer status.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_printer.h"
#ifndef _WIN32
#include "pty_line.h"
#endif
#include "test_log.h"
#include "tool_binding.h"

namespace ostrel::binding {
namespace {

using test::Bytes;
using test::FakePrinter;
#ifndef _WIN32
using test::PtyLine;
#endif

const Bytes kDrawerStatusRequest = {0x10, 0x04, 0x01};
// Type-1 status bytes: bits 1 and 4 always set, bit 2 while the drawer is shut.
const Bytes kDrawerShut = {0x16};
const Bytes kDrawerOpened = {0x12};

#ifdef _WIN32
// This process's TCP connections to port 9100 of `address` (the fake printer's own
// sockets live in this process too, but on the other end of each connection). Wine
// reports no owner (0) for any connection; the fake printer's loopback address is this
// test's alone.
int connectionsTo(const std::string &address) {
    in_addr peer{};
    inet_pton(AF_INET, address.c_str(), &peer);
    ULONG size = 0;
    GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
    std::string buffer(size, '\0');
    auto *table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID *>(buffer.data());
    if (GetExtendedTcpTable(table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0) != NO_ERROR) return -1;
    int count = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID &row = table->table[i];
        const bool ours = row.dwOwningPid == GetCurrentProcessId() || row.dwOwningPid == 0;
        count += ours && row.dwRemoteAddr == peer.s_addr && ntohs(static_cast<u_short>(row.dwRemotePort)) == 9100 &&
                         row.dwState == MIB_TCP_STATE_ESTAB
                     ? 1
                     : 0;
    }
    return count;
}

int openDescriptors() {
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
}
#else
// This process's TCP connections to port 9100 of `address`. The fake printer's own
// sockets live in this process too, so a plain descriptor count would race with it.
int connectionsTo(const std::string &address) {
    in_addr peer{};
    inet_aton(address.c_str(), &peer);
    char remote[32];
    std::snprintf(remote, sizeof remote, "%08X:%04X", peer.s_addr, 9100);
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, rem, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> rem >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (rem == remote) inodes.insert("socket:[" + inode + "]");
    }
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dirent *entry = readdir(dir)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0) count += inodes.count(target) != 0 ? 1 : 0;
    }
    closedir(dir);
    return count;
}

int openDescriptors() {
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dirent *entry = readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
    return count - 1;  // the one opendir holds
}
#endif

// The result is a handle when positive; otherwise it carries the error code, so each test checks
// it before use.
PrinterHandle openNetwork(const FakePrinter &printer) {
    return POS_Port_OpenA(printer.address().c_str(), kPortNetwork, 0, 0);
}

class Binding : public ::testing::Test {
protected:
    // Log checks then see only what this test wrote. No session is closed here: the one a test
    // leaves live is ended by the next open.
    void SetUp() override { test::clearLog(); }
};

TEST_F(Binding, NetworkSession_SendsEachCallsBytes) {
    FakePrinter printer;
    const std::string file = (std::filesystem::temp_directory_path() / "binding-send-file.bin").string();
    std::ofstream(file, std::ios::binary) << "\x1b@file";
    const PrinterHandle handle = openNetwork(printer);
    ASSERT_GT(handle, 0);

    const unsigned char data[] = {0x1B, 0x09};
    EXPECT_EQ(POS_Output_PrintData(handle, data, 2), 0);
    EXPECT_EQ(POS_Control_CashDraw(handle, 1, 5, 5), 0);
    EXPECT_EQ(POS_Control_SetLineSpace(handle, 32), 0);
    EXPECT_EQ(POS_Output_PrintStringA(handle, "Cupom\n"), 0);
    EXPECT_EQ(POS_Output_SendLocalFileA(handle, file.c_str()), 0);
    EXPECT_EQ(POS_Control_CutPaper(handle, 1, 4), 0);
    EXPECT_EQ(POS_Control_PrintTestpage(handle), 0);

    const Bytes expected = {0x1B, 0x09,                                      // raw data
                            0x1B, 0x70, 0x01, 0x05, 0x05,                    // drawer pulse, pin 5
                            0x1B, 0x33, 0x20,                                // line spacing
                            'C', 'u', 'p', 'o', 'm', '\n',                   // text
                            0x1B, '@', 'f', 'i', 'l', 'e',                   // the file
                            0x1B, 0x64, 0x04, 0x1D, 0x56, 0x01,              // feed and partial cut
                            0x1D, '(', 'A', 0x02, 0x00, 0x00, 0x02};         // self-test page
    ASSERT_TRUE(printer.waitForBytes(expected.size()));
    EXPECT_EQ(printer.received(), expected);
}

TEST_F(Binding, HandlesOtherThanTheLiveOne_SendNothing) {
    FakePrinter first;
    FakePrinter second;
    const PrinterHandle old = openNetwork(first);
    ASSERT_GT(old, 0);
    const PrinterHandle live = openNetwork(second);
    ASSERT_GT(live, 0);
    // With a reused number, the old handle would silently print on the second printer.
    EXPECT_NE(live, old);

    const unsigned char data[] = {0x1B, 0x15};
    // The replaced handle, zero, a negative number and one not handed out yet.
    for (PrinterHandle stale : {old, PrinterHandle{0}, PrinterHandle{-1}, live + 1}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(POS_Output_PrintData(stale, data, 2), kNotLiveHandle);
        EXPECT_EQ(POS_Control_CashDraw(stale, 1, 5, 5), kNotLiveHandle);
        EXPECT_EQ(POS_Control_SetLineSpace(stale, 24), kNotLiveHandle);
        EXPECT_EQ(POS_Control_PrintTestpage(stale), kNotLiveHandle);
        EXPECT_EQ(POS_Control_CutPaper(stale, 1, 3), kNotLiveHandle);
        EXPECT_EQ(POS_Output_PrintStringA(stale, "x"), kNotLiveHandle);
        EXPECT_EQ(POS_Output_SendLocalFileA(stale, "/dev/null"), kNotLiveHandle);
        EXPECT_EQ(POS_Status_RTQueryTypeStatus(stale, QPrinterStatus), kNotLiveHandle);
    }
    // Something the live session sends is the first byte either printer gets.
    EXPECT_EQ(POS_Output_PrintData(live, data, 2), 0);
    ASSERT_TRUE(second.waitForBytes(2));
    EXPECT_EQ(second.received(), (Bytes{0x1B, 0x15}));
    EXPECT_EQ(first.received(), Bytes{});
}

TEST_F(Binding, OpenWhileASessionIsLive_ClosesItFirstAndLeaksNothing) {
    FakePrinter printer;
    for (int i = 0; i < 6; ++i) ASSERT_GT(openNetwork(printer), 0);

    // Five of the six client sockets must be gone. The count leaves out the printer's accepted
    // sockets, which close in their own time.
    EXPECT_EQ(connectionsTo(printer.address()), 1);
    ASSERT_TRUE(printer.waitForConnections(6));
    EXPECT_TRUE(printer.waitForDisconnect());
}

TEST_F(Binding, ConnectionThePrinterClosed_IsMadeAgainBeforeTheNextCall) {
    FakePrinter printer;
    printer.hangUpOn({0x1B, 0x40}, FakePrinter::Hangup::Close);
    const PrinterHandle handle = openNetwork(printer);
    ASSERT_GT(handle, 0);
    const unsigned char reset[] = {0x1B, 0x40};
    ASSERT_EQ(POS_Output_PrintData(handle, reset, 2), 0);
    // The close must have arrived before the next call, or the pulse could be written to the dying
    // connection and lost.
    ASSERT_TRUE(printer.waitForDisconnect());

    EXPECT_EQ(POS_Control_CashDraw(handle, 1, 5, 5), 0);
    ASSERT_TRUE(printer.waitForBytes(7));
    // The fake keeps the bytes of both connections together: two of the reset, then five of the
    // pulse, sent once.
    EXPECT_EQ(printer.received(), (Bytes{0x1B, 0x40, 0x1B, 0x70, 0x01, 0x05, 0x05}));
    EXPECT_EQ(printer.connectionsAccepted(), 2);
    EXPECT_EQ(connectionsTo(printer.address()), 1);
}

// A printer switched off and on again: each call while it is off tries once and fails,
// leaking nothing; the first call after it is back connects again, with the same handle.
TEST_F(Binding, PrinterRestarted_EachCallConnectsAgainUntilItAnswers) {
    auto printer = std::make_unique<FakePrinter>();
    // Copied because the printer is destroyed below and its successor must listen at the same
    // address.
    const std::string address = printer->address();
    const PrinterHandle handle = openNetwork(*printer);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(printer->waitForConnections(1));
    printer.reset();

    // The first call finds the connection closed and its attempt refused; the later ones
    // find none and try again.
    EXPECT_LT(POS_Control_CashDraw(handle, 1, 5, 5), 0);
    // Taken after the first failed call, which drops the dead connection; an earlier count would
    // include that socket.
    const int descriptors = openDescriptors();
    for (int call = 0; call < 3; ++call) {
        EXPECT_LT(POS_Control_CashDraw(handle, 1, 5, 5), 0);
        EXPECT_FALSE(sessionConnected(handle));
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_TRUE(test::logHas("POS_Port_OpenA() no connection to the printer: connecting again"));

    printer = std::make_unique<FakePrinter>(address);
    EXPECT_EQ(POS_Control_CashDraw(handle, 1, 5, 5), 0);
    ASSERT_TRUE(printer->waitForBytes(5));
    // One pulse only: the four that failed while the printer was off were not kept and sent later.
    EXPECT_EQ(printer->received(), (Bytes{0x1B, 0x70, 0x01, 0x05, 0x05}));
    EXPECT_TRUE(sessionConnected(handle));
    EXPECT_EQ(printer->connectionsAccepted(), 1);
}

TEST_F(Binding, RefusedNames_OpenNothingAndKeepTheLiveSession) {
    FakePrinter printer;
    const PrinterHandle live = openNetwork(printer);
    ASSERT_GT(live, 0);
    // Accepting opens a descriptor in this process too, so it has to happen before the count is
    // taken.
    ASSERT_TRUE(printer.waitForConnections(1));
    const int descriptors = openDescriptors();

    EXPECT_EQ(POS_Port_OpenA(nullptr, kPortNetwork, 0, 0), kBadPortName);
    EXPECT_EQ(POS_Port_OpenA(printer.address().c_str(), 1001, 0, 0), kBadPortName);
    EXPECT_EQ(POS_Port_OpenA(printer.address().c_str(), kPortSerial, 0, 0), kBadPortName);
    EXPECT_EQ(POS_Port_OpenA("KX-USB9", kPortUsb, 0, 0), kBadPortName);
    // The last field is the stop bits, and 5 is not a possible number of them.
    EXPECT_EQ(POS_Port_OpenA("COM1:9600,N,8,5", kPortSerial, 0, 0), kBadPortName);
    EXPECT_EQ(POS_Port_OpenA("", kPortNetwork, 0, 0), kBadPortName);

    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(POS_Control_CashDraw(live, 1, 5, 5), 0);
    EXPECT_TRUE(printer.waitForBytes(5));
    // Still the first connection: the live session was kept, not closed and made again.
    EXPECT_EQ(printer.connectionsAccepted(), 1);
}

TEST_F(Binding, FailedOpen_EndsTheEarlierSessionAndLeavesNoneLive) {
    FakePrinter printer;
    const PrinterHandle earlier = openNetwork(printer);
    ASSERT_GT(earlier, 0);

    // Nothing listens on port 9 of this loopback address: the connection is refused.
    EXPECT_EQ(POS_Port_OpenA((printer.address() + ":9").c_str(), kPortNetwork, 0, 0), kPortNotOpened);
    // This name is well formed, unlike the refused ones of the test above, so the failure comes
    // from opening the device.
    EXPECT_EQ(POS_Port_OpenA("/nonexistent/tty:9600,N,8,1", kPortSerial, 0, 0), kPortNotOpened);

    EXPECT_EQ(connectionsTo(printer.address()), 0);
    EXPECT_TRUE(printer.waitForDisconnect());
    EXPECT_EQ(POS_Control_CashDraw(earlier, 1, 5, 5), kNotLiveHandle);
}

// One status query: `type` is both the argument of the call and the last byte of the request. An
// empty `reply` makes the printer hang up instead of answering.
struct StatusCase {
    const char *name;
    Bytes reply;
    int type;
    int expected;
};

class BindingStatus : public ::testing::TestWithParam<StatusCase> {};

// Type 1 gives the drawer as the tools read it; other types and failures pass through.
TEST_P(BindingStatus, MapsThePrinterStatusToTheDrawer) {
    FakePrinter printer;
    const Bytes request = {0x10, 0x04, static_cast<std::uint8_t>(GetParam().type)};
    if (GetParam().reply.empty()) {
        printer.hangUpOn(request, FakePrinter::Hangup::Close);
    } else {
        printer.reply(request, GetParam().reply);
    }
    const PrinterHandle handle = openNetwork(printer);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(handle, GetParam().type), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, BindingStatus,
                         ::testing::Values(StatusCase{"DrawerShut", kDrawerShut, QPrinterStatus, kDrawerClosed},
                                           StatusCase{"DrawerOpen", kDrawerOpened, QPrinterStatus, kDrawerOpen},
                                           StatusCase{"OfflineBitsIgnored", {0x1E}, QPrinterStatus, kDrawerClosed},
                                           StatusCase{"NotAStatusByte", {0x00}, QPrinterStatus, -5},
                                           StatusCase{"NoAnswer", {}, QPrinterStatus, -3},
                                           StatusCase{"PaperEndPassesThrough", {0x72}, QPaperSensor, 1}),
                         [](const ::testing::TestParamInfo<StatusCase> &row) { return std::string(row.param.name); });

#ifdef _WIN32
// The virtual printer's COM port: the drawer pulse opens its drawer, the status reads it
// open, and it reads shut once the printer has closed it again; a re-open leaks nothing.
TEST_F(Binding, SerialSession_PulsesTheDrawerAndReadsItsSensor) {
    const char *com = std::getenv("OSTREL_VP_COM");
    if (com == nullptr) GTEST_SKIP() << "run through with_virtual_printer.sh";
    const std::string name = std::string(com) + ":19200,N,8,1";
    const PrinterHandle handle = POS_Port_OpenA(name.c_str(), kPortSerial, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(handle, QPrinterStatus), kDrawerClosed);
    EXPECT_EQ(POS_Control_CashDraw(handle, 1, 5, 5), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(handle, QPrinterStatus), kDrawerOpen);
    int status = kDrawerOpen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (status != kDrawerClosed && std::chrono::steady_clock::now() < deadline) {
        status = POS_Status_RTQueryTypeStatus(handle, QPrinterStatus);
    }
    EXPECT_EQ(status, kDrawerClosed);

    const int handles = openDescriptors();
    for (int i = 0; i < 5; ++i) ASSERT_GT(POS_Port_OpenA(name.c_str(), kPortSerial, 0, 0), 0);
    EXPECT_EQ(openDescriptors(), handles);
}
#else
// A pseudo-terminal as the serial printer: the line takes the name's settings.
TEST_F(Binding, SerialSession_SetsTheLineAndTalksOverIt) {
    PtyLine line;
    line.reply(kDrawerStatusRequest, kDrawerOpened);
    const std::string name = line.devicePath() + ":19200,E,7,2";
    const PrinterHandle handle = POS_Port_OpenA(name.c_str(), kPortSerial, 0, 0);
    ASSERT_GT(handle, 0);

    int fd = open(line.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    close(fd);
    // A pseudo-terminal keeps speed, stop bits and the input parity check, but forces
    // eight data bits without parity generation.
    EXPECT_EQ(cfgetospeed(&settings), B19200);
    EXPECT_NE(settings.c_cflag & CSTOPB, 0u);
    EXPECT_NE(settings.c_iflag & INPCK, 0u);

    EXPECT_EQ(POS_Control_CashDraw(handle, 1, 5, 5), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(handle, QPrinterStatus), kDrawerOpen);
    EXPECT_EQ(line.received(), (Bytes{0x1B, 0x70, 0x01, 0x05, 0x05, 0x10, 0x04, 0x01}));
}

TEST_F(Binding, SerialReopen_LeaksNoDescriptor) {
    PtyLine line;
    const std::string name = line.devicePath() + ":9600,N,8,1";
    ASSERT_GT(POS_Port_OpenA(name.c_str(), kPortSerial, 0, 0), 0);
    const int descriptors = openDescriptors();
    for (int i = 0; i < 5; ++i) ASSERT_GT(POS_Port_OpenA(name.c_str(), kPortSerial, 0, 0), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
}
#endif

}  // namespace
}  // namespace ostrel::binding
