// The configuration commands: the bytes each routine sends, the wait after each, the
// shared buffer, the factory sequence, and what happens with no printer.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_functions.h"
#include "fake_printer.h"
#include "manual_clock.h"
#include "printer_session.h"

namespace configurator {
namespace {

using desktop::Milliseconds;
using desktop::test::ManualClock;
using ostrel::test::Bytes;
using ostrel::test::FakePrinter;
namespace binding = ostrel::binding;

// One row of the table: the call to make, the exact bytes it must send and the one wait it must
// ask for. The name becomes part of the test's name, so it has to be unique and made of letters
// and digits.
struct RoutineCase {
    const char *name;
    std::function<bool(ConfigFunctions &)> call;
    Bytes bytes;
    Milliseconds wait;
};

// GoogleTest finds this operator by argument lookup and prints a failing row by its name instead
// of dumping the object's raw bytes.
std::ostream &operator<<(std::ostream &out, const RoutineCase &c) { return out << c.name; }

// A literal passed as `tail` becomes a std::string and so ends at its first zero byte. Commands
// that contain 0x00 are therefore written as byte lists.
Bytes concat(Bytes head, const std::string &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Text commands carry a length byte before the text: "VORN" gives 0x04, an empty name 0x00. The
// length is capped at 16 (0x10), so the 20 characters of "MTX-R410 Vorn Brasil" go out as
// "MTX-R410 Vorn Br". The waits differ by routine: 300 ms for entering and leaving configuration,
// 100 ms for line spacing, 200 ms for the others.
const std::vector<RoutineCase> kRoutines = {
    {"EnterConfiguration", [](ConfigFunctions &f) { return f.ConfMode(true); }, {0x1B, 0x09}, Milliseconds(300)},
    {"LeaveConfiguration", [](ConfigFunctions &f) { return f.ConfMode(false); }, {0x1B, 0x15}, Milliseconds(300)},
    {"UsbVirtualCom", [](ConfigFunctions &f) { return f.USBModeType(1); }, {0x1B, 0x3A, 0x01}, Milliseconds(200)},
    {"BuzzerOnErrors", [](ConfigFunctions &f) { return f.BuzzerMode(2); }, {0x1B, 0x1F, 0x02}, Milliseconds(200)},
    {"Speed180", [](ConfigFunctions &f) { return f.SetPrinterSpeed(2); }, {0x1B, 0x1E, 0x02}, Milliseconds(200)},
    {"ReprintOn", [](ConfigFunctions &f) { return f.SetReprint(1); }, {0x1B, 0x2A, 0x01}, Milliseconds(200)},
    {"NearEndOff", [](ConfigFunctions &f) { return f.SetNearPaper(0); }, {0x1B, 0x35, 0x00}, Milliseconds(200)},
    {"Font9x17", [](ConfigFunctions &f) { return f.SetFontSize(1); }, {0x1B, 0x21, 0x01}, Milliseconds(200)},
    {"DensityHigh", [](ConfigFunctions &f) { return f.SetPrintDensity(2); }, {0x1B, 0xFD, 0x02}, Milliseconds(200)},
    {"LanguageZero", [](ConfigFunctions &f) { return f.SetPrinterLanguage(0); }, {0x1B, 0x16, 0x00}, Milliseconds(200)},
    // No routine checks a range.
    {"DensityUnlisted", [](ConfigFunctions &f) { return f.SetPrintDensity(0xC8); }, {0x1B, 0xFD, 0xC8}, Milliseconds(200)},
    {"Maker", [](ConfigFunctions &f) { return f.SetPrinterManufacture("VORN"); }, concat({0x1B, 0x1B, 0x04}, "VORN"), Milliseconds(200)},
    {"EmptyMaker", [](ConfigFunctions &f) { return f.SetPrinterManufacture(""); }, {0x1B, 0x1B, 0x00}, Milliseconds(200)},
    {"ModelOf16", [](ConfigFunctions &f) { return f.SetPrinterModel("0123456789ABCDEF"); }, concat({0x1B, 0x1C, 0x10}, "0123456789ABCDEF"), Milliseconds(200)},
    {"ModelOf20CutTo16", [](ConfigFunctions &f) { return f.SetPrinterModel("MTX-R410 Vorn Brasil"); }, concat({0x1B, 0x1C, 0x10}, "MTX-R410 Vorn Br"), Milliseconds(200)},
    {"LineSpacing", [](ConfigFunctions &f) { return f.SetLineSpacing(32); }, {0x1B, 0x33, 0x20}, Milliseconds(100)},
};

// The routines on a printer opened through the binding, as the configurator opens it.
class BoundPrinter : public ::testing::Test {
protected:
    // The handle must be above zero, as 0 and -1 are the values the tests use for "no printer". A
    // failed assertion here keeps the test body from running.
    void SetUp() override {
        ostrel::test::clearLog();
        functions.PrtHandle = binding::POS_Port_OpenA(printer.address().c_str(), binding::kPortNetwork, 0, 0);
        ASSERT_GT(functions.PrtHandle, 0);
    }

    // Declaration order matters: `sent` is built on `printer` and `functions` on `clock`, so each
    // must be constructed before its user and destroyed after it.
    FakePrinter printer;
    ostrel::test::SentBytes sent{printer};
    ManualClock clock;
    ConfigFunctions functions{clock};
};

class ConfigRoutine : public BoundPrinter, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(ConfigRoutine, SendsItsBytesAndWaits) {
    EXPECT_TRUE(GetParam().call(functions));

    EXPECT_EQ(sent(), GetParam().bytes);
    // Comparing with a one-element list also rules out a second wait.
    EXPECT_EQ(clock.takeSleeps(), std::vector<Milliseconds>{GetParam().wait});
}

TEST_P(ConfigRoutine, WithNoPrinter_WaitsItsFullTimeAndFails) {
    // Both no-handle values are tried in one test. takeSleeps has to empty the record each time,
    // or the second pass would find two waits.
    for (binding::PrinterHandle handle : {binding::PrinterHandle{-1}, binding::PrinterHandle{0}}) {
        SCOPED_TRACE(handle);
        functions.PrtHandle = handle;
        EXPECT_FALSE(GetParam().call(functions));
        EXPECT_EQ(clock.takeSleeps(), std::vector<Milliseconds>{GetParam().wait});
    }
    // The connection opened in SetUp is still there, so a routine that ignored the handle would
    // show up here as received bytes.
    EXPECT_EQ(sent(), Bytes{});
}

// Names each test after its row, as in Routines/ConfigRoutine.SendsItsBytesAndWaits/Speed180.
INSTANTIATE_TEST_SUITE_P(Routines, ConfigRoutine, ::testing::ValuesIn(kRoutines),
                         [](const ::testing::TestParamInfo<RoutineCase> &row) { return std::string(row.param.name); });

using ConfigFunctionsSession = BoundPrinter;

TEST_F(ConfigFunctionsSession, FactoryDefaults_ElevenSendsInOrderWith2400MsOfWaits) {
    functions.SendFactoryDefaults();

    // Entering configuration comes first and the ten steps below follow, the last of them leaving
    // it again, which makes eleven sends.
    Bytes expected = {0x1B, 0x09};
    for (const Bytes &step : {concat({0x1B, 0x1B, 0x04}, "VORN"), concat({0x1B, 0x1C, 0x08}, "MTX-R410"),
                              Bytes{0x1B, 0x16, 0x00}, Bytes{0x1B, 0x1F, 0x00}, Bytes{0x1B, 0x3A, 0x00},
                              Bytes{0x1B, 0x1E, 0x01}, Bytes{0x1B, 0x35, 0x01}, Bytes{0x1B, 0x21, 0x00},
                              Bytes{0x1B, 0xFD, 0x01}, Bytes{0x1B, 0x15}}) {
        expected.insert(expected.end(), step.begin(), step.end());
    }
    EXPECT_EQ(sent(), expected);
    // Nine steps of 200 ms and the two mode changes of 300 ms: 1800 + 600 = 2400 ms.
    std::vector<Milliseconds> waits(11, Milliseconds(200));
    waits.front() = waits.back() = Milliseconds(300);
    EXPECT_EQ(clock.takeSleeps(), waits);
}

TEST_F(ConfigFunctionsSession, FactoryDefaultsWithNoPrinter_StillWaitsForEveryStep) {
    // Replaces only the handle, so the sequence runs as usual but each send fails. The test shows
    // that a failed step neither stops the sequence nor shortens its waits.
    functions.PrtHandle = -1;
    functions.SendFactoryDefaults();
    const std::vector<Milliseconds> waits = clock.takeSleeps();
    EXPECT_EQ(waits.size(), 11u);
    Milliseconds total{0};
    for (Milliseconds wait : waits) total += wait;
    EXPECT_EQ(total, Milliseconds(2400));
    EXPECT_EQ(sent(), Bytes{});
}

// Each routine writes its command over the start of DataBuffer and leaves the rest alone. The
// model command fills 11 bytes, 1B 1C 08 and eight letters. The speed command then replaces the
// first three with 1B 1E 02, and leaving configuration replaces two with 1B 15, so the 02 and the
// letters remain.
TEST_F(ConfigFunctionsSession, SharedBuffer_KeepsBytesPastTheLastSend) {
    functions.SetPrinterModel("ABCDEFGH");
    functions.SetPrinterSpeed(2);
    functions.ConfMode(false);

    EXPECT_EQ(sent(), concat(concat({0x1B, 0x1C, 0x08}, "ABCDEFGH"), "\x1b\x1e\x02\x1b\x15"));
    // 11 is the three-byte header plus the eight letters, the longest of the three commands.
    const Bytes head(functions.DataBuffer.begin(), functions.DataBuffer.begin() + 11);
    EXPECT_EQ(head, concat({0x1B, 0x15, 0x02}, "ABCDEFGH"));
}

}  // namespace
}  // namespace configurator
