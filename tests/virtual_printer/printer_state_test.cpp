// Replies from the simulated state, the drawer, the stored settings and the self-test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "printer_host.h"
#include "virtual_printer/virtual_printer.h"

namespace vp {
namespace {

using namespace std::string_literals;
using test::bytesOf;

// One row of the reply table: the printer is put in this status, asked DLE EOT with query as its
// last byte, and must answer with exactly the one reply byte.
struct StatusCase {
    const char *name;
    SimulatedStatus status;
    int query;
    std::uint8_t reply;
};

void PrintTo(const StatusCase &c, std::ostream *out) { *out << c.name; }


// Starts from the default status and lets the caller change single fields, so a table row names
// just what differs from idle. The plain function pointer accepts lambdas without captures only.
SimulatedStatus with(void (*change)(SimulatedStatus &)) {
    SimulatedStatus status;
    change(status);
    return status;
}

class RealtimeStatusReply : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RealtimeStatusReply, AnswersFromTheSimulatedState) {
    PrinterOptions options;
    options.status = GetParam().status;
    VirtualPrinter printer(options);
    Bytes request = {0x10, 0x04, static_cast<std::uint8_t>(GetParam().query)};
    EXPECT_EQ(printer.feed(request), Bytes{GetParam().reply});
}

// The replies share the fixed bits 0x12 and add state bits. For query 1 a shut drawer adds 0x04
// (0x16) and an open cover adds 0x08 on top (0x1e). For query 3 the two errors are 0x20 and 0x40,
// so both together give 0x12 + 0x60 = 0x72.
INSTANTIATE_TEST_SUITE_P(
    States, RealtimeStatusReply,
    ::testing::Values(
        StatusCase{"IdleDrawerShut", {}, 1, 0x16},
        StatusCase{"DrawerOpen", with([](SimulatedStatus &s) { s.drawerOpen = true; }), 1, 0x12},
        StatusCase{"CoverOpenIsOffLine", with([](SimulatedStatus &s) { s.coverOpen = true; }), 1, 0x1e},
        StatusCase{"IdleOffLineStatus", {}, 2, 0x12},
        StatusCase{"CoverOpen", with([](SimulatedStatus &s) { s.coverOpen = true; }), 2, 0x16},
        StatusCase{"PaperOutStopsPrinting", with([](SimulatedStatus &s) { s.paper = PaperState::Out; }), 2, 0x32},
        StatusCase{"IdleErrors", {}, 3, 0x12},
        StatusCase{"CutterError", with([](SimulatedStatus &s) { s.cutterError = true; }), 3, 0x1a},
        StatusCase{"UnrecoverableError", with([](SimulatedStatus &s) { s.unrecoverableError = true; }), 3, 0x32},
        StatusCase{"RecoverableError", with([](SimulatedStatus &s) { s.recoverableError = true; }), 3, 0x52},
        StatusCase{"BothErrors", with([](SimulatedStatus &s) { s.recoverableError = s.unrecoverableError = true; }), 3, 0x72},
        StatusCase{"PaperPresent", {}, 4, 0x12},
        StatusCase{"PaperNearEnd", with([](SimulatedStatus &s) { s.paper = PaperState::NearEnd; }), 4, 0x1e},
        StatusCase{"PaperEnd", with([](SimulatedStatus &s) { s.paper = PaperState::Out; }), 4, 0x72}),
    [](const ::testing::TestParamInfo<StatusCase> &param) { return std::string(param.param.name) + std::to_string(param.param.query); });

// Walks the 32 combinations of the five flags with two paper states. Paper that is neither low nor
// out is left to the table above.
TEST(RealtimeStatus, FixedBitsHoldInEveryState) {
    for (int bits = 0; bits < 64; ++bits) {
        SimulatedStatus status;
        status.drawerOpen = bits & 1;
        status.coverOpen = bits & 2;
        status.cutterError = bits & 4;
        status.recoverableError = bits & 8;
        status.unrecoverableError = bits & 16;
        status.paper = (bits & 32) ? PaperState::Out : PaperState::NearEnd;
        PrinterOptions options;
        options.status = status;
        VirtualPrinter printer(options);
        for (int n = 1; n <= 4; ++n) {
            std::uint8_t byte = printer.statusByte(n);
            // The mask 0x93 picks bits 0, 1, 4 and 7, of which bits 1 and 4 must be set and bits 0
            // and 7 clear. For example 0x72 & 0x93 = 0x12.
            EXPECT_EQ(byte & 0x93, 0x12) << "state " << bits << ", DLE EOT " << n;
        }
    }
}

// The request number 7 lies outside 1 to 4, the numbers with a status byte in these tests.
TEST(RealtimeStatus, UnknownRequestGetsNoReply) {
    VirtualPrinter printer;
    EXPECT_TRUE(printer.feed(bytesOf("\x10\x04\x07"s)).empty());
}

TEST(RealtimeStatus, StateChangesShowInTheNextReply) {
    VirtualPrinter printer;
    SimulatedStatus status;
    status.paper = PaperState::Out;
    printer.setStatus(status);
    EXPECT_EQ(printer.feed(bytesOf("\x10\x04\x04"s)), Bytes{0x72});
    // setStatus replaces the whole state, so a default status must also clear the paper end set
    // before.
    printer.setStatus(SimulatedStatus{});
    EXPECT_EQ(printer.feed(bytesOf("\x10\x04\x04"s)), Bytes{0x12});
}

// Time moves only when a test adds to now, so delays are checked to the millisecond without
// sleeping. The printer reads it through a reference, so the clock must be declared before the
// printer and outlive it.
struct FakeClock {
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
};

// Pins the limit of the delay: after 499 ms the drawer is still open, at exactly 500 ms it counts
// as shut. The last query sends no close command, so the passing of time alone must change the
// reply from 0x12 to 0x16.
TEST(Drawer, PulseOpensItAndItClosesAfterTheDelay) {
    FakeClock clock;
    PrinterOptions options;
    options.drawerCloseDelay = std::chrono::milliseconds(500);
    options.now = [&clock] { return clock.now; };
    VirtualPrinter printer(options);
    printer.feed(bytesOf("\x1bp\x00\x19\xfa"s));
    EXPECT_EQ(printer.feed(bytesOf("\x10\x04\x01"s)), Bytes{0x12});
    clock.now += std::chrono::milliseconds(499);
    EXPECT_TRUE(printer.status().drawerOpen);
    clock.now += std::chrono::milliseconds(1);
    EXPECT_EQ(printer.feed(bytesOf("\x10\x04\x01"s)), Bytes{0x16});
}

TEST(Drawer, WithoutADelayItStaysOpenUntilClosed) {
    PrinterOptions options;
    // A delay of zero turns automatic closing off; it does not mean closing at once.
    options.drawerCloseDelay = std::chrono::milliseconds(0);
    VirtualPrinter printer(options);
    printer.feed(bytesOf("\x10\x14\x01\x00\x05"s));
    EXPECT_TRUE(printer.status().drawerOpen);
    printer.closeDrawer();
    EXPECT_FALSE(printer.status().drawerOpen);
}

struct PrinterInfoCase {
    const char *name;
    std::string setup;  // configuration commands sent first
    std::string request;
    std::string reply;
};

TEST(Identity, PrinterInfoAnswersTheStoredMakerAndModel) {
    // ESC HT opens configuration mode, ESC ESC takes a length byte and the maker's name, ESC NAK
    // leaves the mode. The literal is split after \x04 because the A and C of the name are hex
    // digits and would be read as part of the escape.
    const std::string renameMaker = "\x1b\x09\x1b\x1b\x04" "ACME\x1b\x15"s;
    const std::string renameModel = "\x1b\x09\x1b\x1c\x05" "R410B\x1b\x15"s;
    // A reply is an underscore, the name and a closing NUL. The s suffix is needed to keep that
    // NUL in the expected string: "_VORN\0"s has 6 characters. The last case shows that a new
    // model name leaves the maker alone.
    const PrinterInfoCase cases[] = {
        {"factory maker", "", "\x1dI\x42", "_VORN\0"s},
        {"factory model", "", "\x1dI\x43", "_MTX-R410\0"s},
        {"stored maker", renameMaker, "\x1dI\x42", "_ACME\0"s},
        {"stored model", renameModel, "\x1dI\x43", "_R410B\0"s},
        {"maker kept when the model changes", renameModel, "\x1dI\x42", "_VORN\0"s},
    };
    for (const PrinterInfoCase &c : cases) {
        // A fresh printer without a settings file per case keeps one case's names out of the next.
        VirtualPrinter printer;
        printer.feed(bytesOf(c.setup));
        EXPECT_EQ(printer.feed(bytesOf(c.request)), bytesOf(c.reply)) << c.name;
    }
}

TEST(Identity, TaskStatusEchoesTheProcessId) {
    VirtualPrinter printer;
    // The length 6 counts the two 0x30 bytes and the four bytes of the id. The id comes back
    // between 0x37 0x22 and a NUL.
    EXPECT_EQ(printer.feed(bytesOf("\x1d(H\x06\x00\x30\x30" "1234"s)), bytesOf("\x37\x22" "1234\0"s));
}

TEST(Identity, LabelStatusQueryReportsTheState) {
    VirtualPrinter printer;
    EXPECT_EQ(printer.feed(bytesOf("\x1b!?"s)), Bytes{0x00});
    SimulatedStatus status;
    status.coverOpen = true;
    status.paper = PaperState::Out;
    printer.setStatus(status);
    // Both conditions are reported in one byte, so 0x05 has two bits set.
    EXPECT_EQ(printer.feed(bytesOf("\x1b!?"s)), Bytes{0x05});
}

// The configurator's factory default sequence, then a speed change.
const std::string kFactoryDefaults =
    "\x1b\x09\x1b\x1b\x04VORN\x1b\x1c\x08MTX-R410\x1b\x16\x00\x1b\x1f\x00\x1b\x3a\x00\x1b\x1e\x01\x1b\x35\x01"
    "\x1b\x21\x00\x1b\xfd\x01\x1b\x15"s;

// The first printer goes out of scope before the second is built, so the second can know the
// settings only from the file.
TEST(Settings, ConfigurationCommandsPersistAcrossRestarts) {
    const std::string file = "/tmp/vp-settings-test.conf";
    // A file left by an earlier run would otherwise be loaded by the first printer.
    std::filesystem::remove(file);
    PrinterOptions options;
    options.settingsFile = file;
    {
        VirtualPrinter printer(options);
        printer.feed(bytesOf(kFactoryDefaults));
        // Sets speed 2, buzzer 2, reprint 1, font 1 and a three-byte maker. The maker holds a byte
        // above 0x7f, a line feed and an equals sign, which a file of key=value lines can keep
        // only if it escapes them.
        printer.feed(bytesOf("\x1b\x09\x1b\x1e\x02\x1b\x1f\x02\x1b\x2a\x01\x1b\x21\x01\x1b\x1b\x03\xe7\n=\x1b\x15"s));
        EXPECT_FALSE(printer.inConfigurationMode());
    }
    VirtualPrinter restarted(options);
    // Starts from the defaults and changes five fields, so the comparison also proves that the
    // other fields came back with factory values.
    PrinterSettings expected;
    expected.speed = 2;
    expected.buzzer = 2;
    expected.reprint = 1;
    expected.defaultFont = 1;
    expected.maker = "\xe7\n=";
    EXPECT_EQ(restarted.settings(), expected);
}

// The same ESC RS and ESC ! bytes change settings only between ESC HT and ESC NAK; here the mode
// was not entered.
TEST(Settings, SettingBytesOutsideConfigurationModeAreOrdinaryCommands) {
    VirtualPrinter printer;
    printer.feed(bytesOf("\x1b\x1e\x02\x1b\x21\x01"s));
    EXPECT_EQ(printer.settings(), PrinterSettings{});
}

TEST(Settings, DamagedFileKeepsFactoryValues) {
    const std::string file = "/tmp/vp-damaged.conf";
    // Three kinds of damage: a word where a number belongs, a broken hex escape and a line without
    // an equals sign. Loading must get past them, and speed must fall back to 1.
    std::ofstream(file) << "speed=fast\nmodel=X\\xZZ\nnonsense\n";
    PrinterOptions options;
    options.settingsFile = file;
    VirtualPrinter printer(options);
    EXPECT_EQ(printer.settings().speed, 1);
}

TEST(SelfTest, StatusPagePrintsTheStoredSettings) {
    auto selfTest = [](const std::string &setup) {
        VirtualPrinter printer;
        // No endOfInput is needed here: the self-test command must finish its page by itself.
        printer.feed(bytesOf(setup + "\x1d(A\x02\x00\x00\x02"s));
        std::vector<PrintedPage> pages = printer.takePages();
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? PrintedPage{} : pages[0];
    };
    PrintedPage factory = selfTest("");
    PrintedPage fast = selfTest("\x1b\x09\x1b\x1e\x02\x1b\x15"s);
    PrintedPage renamed = selfTest("\x1b\x09\x1b\x1c\x04R999\x1b\x15"s);
    EXPECT_GT(factory.height, 300);
    // Pages that differ after a change of speed or model show that these settings are really
    // printed, without tying the test to a layout.
    EXPECT_NE(factory.dots, fast.dots);
    EXPECT_NE(factory.dots, renamed.dots);
    EXPECT_NE(fast.dots, renamed.dots);
}

TEST(Settings, DefaultFontAppliesAfterInitialise) {
    // Returns the rightmost black column, not a true width. That is enough to compare the two
    // fonts, as both lines are left aligned and hold the same eight letters.
    auto inkWidth = [](const std::string &stream) {
        VirtualPrinter printer;
        printer.feed(bytesOf(stream));
        printer.endOfInput();
        PrintedPage page = printer.takePages().at(0);
        int right = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.black(x, y)) right = std::max(right, x);
        return right;
    };
    // ESC @ comes after the configuration, since the stored font takes effect when the printer is
    // initialised.
    EXPECT_LT(inkWidth("\x1b\x09\x1b\x21\x01\x1b\x15\x1b@HHHHHHHH\n"s), inkWidth("\x1b@HHHHHHHH\n"s));
}

}  // namespace
}  // namespace vp
