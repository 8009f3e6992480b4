// USB detection through SetupAPI and the registry, against device keys written into the
// Wine prefix's registry: which device is the printer (the first string of its hardware
// ids, any case, the first match in SetupAPI's order), which COM port a virtual COM
// printer has, and the port the monitor opens for each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_functions.h"
#include "printer_presence.h"
#include "registered_device.h"
#include "tool_binding.h"

namespace configurator::test {
namespace {

// The arguments of one RegisteredDevice. The order of `ids` matters, because detection compares
// the first one; an empty portName leaves the PortName value out.
struct Device {
    const wchar_t *enumerator;
    const wchar_t *device;
    std::vector<std::wstring> ids;
    const wchar_t *portName;
};

// One registry content and what detection must make of it. `port` is empty both when no device
// matches and when the match has no port name, so `present` tells the two apart.
struct DetectionCase {
    const char *name;
    std::vector<Device> devices;
    bool present;
    std::string port;
};

// GoogleTest finds this by the parameter's type and prints the case's name on failure, instead of
// the struct's raw bytes.
std::ostream &operator<<(std::ostream &out, const DetectionCase &c) { return out << c.name; }

// PID_5740 is the virtual COM printer, whose PortName counts; PID_5720 is the printer class
// device, which is expected to give no port.
const std::wstring kComId = L"USB\\VID_0483&PID_5740&REV_0200";
const std::wstring kPrinterId = L"USB\\VID_0483&PID_5720&REV_0100";

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, FindsTheFirstMatchingDeviceAndItsPort) {
    // Held by pointer because a RegisteredDevice can be neither copied nor moved, which a growing
    // vector would need. The keys stay in the registry until the test ends, also when an assertion
    // stops it early.
    std::vector<std::unique_ptr<RegisteredDevice>> devices;
    for (const Device &d : GetParam().devices) {
        devices.push_back(std::make_unique<RegisteredDevice>(d.enumerator, d.device, d.ids, d.portName));
        // Without this check a device that failed to be written would let the cases expecting no
        // printer pass for the wrong reason.
        ASSERT_TRUE(devices.back()->written());
    }
    // Starts with a leftover value to show that detection overwrites it: the cases without a
    // printer expect "" and not "stale".
    std::string COMPort = "stale";
    EXPECT_EQ(USBDetect_MTXR410(COMPort), GetParam().present);
    EXPECT_EQ(COMPort, GetParam().port);
}

// SetupAPI lists enumerators and device keys in the registry's order: USB before USBPRINT,
// and PID_5720 before PID_5740 within one enumerator.
INSTANTIATE_TEST_SUITE_P(
    Registry, Detection,
    ::testing::Values(
        DetectionCase{"NoneOfOurs", {}, false, ""},
        DetectionCase{"OtherDevices",
                      {{L"USB", L"VID_0484&PID_5720", {L"USB\\VID_0484&PID_5720"}, L"COM3"},
                       {L"USB", L"VID_0483&PID_5721", {L"USB\\VID_0483&PID_5721"}, L"COM4"}},
                      false, ""},
        DetectionCase{"PrinterClass", {{L"USB", L"VID_0483&PID_5720", {kPrinterId, L"USB\\VID_0483&PID_5720"}, L""}},
                      true, ""},
        DetectionCase{"VirtualCom", {{L"USB", L"VID_0483&PID_5740", {kComId, L"USB\\VID_0483&PID_5740"}, L"COM12"}},
                      true, "COM12"},
        DetectionCase{"VirtualComWithoutPortName", {{L"USB", L"VID_0483&PID_5740", {kComId}, L""}}, true, ""},
        DetectionCase{"LowerCaseId", {{L"USB", L"VID_0483&PID_5740", {L"usb\\vid_0483&pid_5740&rev_0200"}, L"COM7"}},
                      true, "COM7"},
        DetectionCase{"OnlyTheFirstIdCounts",
                      {{L"USB", L"VID_0483&PID_5740", {L"USB\\VID_1234&PID_0001", kComId}, L"COM5"}}, false, ""},
        DetectionCase{"FirstOfTwoWins_PrinterClass",
                      {{L"USB", L"VID_0483&PID_5720", {kPrinterId}, L""},
                       {L"USB", L"VID_0483&PID_5740", {kComId}, L"COM6"}},
                      true, ""},
        DetectionCase{"FirstOfTwoWins_VirtualCom",
                      {{L"USB", L"VID_0483&PID_5740", {kComId}, L"COM8"},
                       {L"USBPRINT", L"VID_0483&PID_5720", {kPrinterId}, L""}},
                      true, "COM8"}),
    [](const ::testing::TestParamInfo<DetectionCase> &testCase) { return std::string(testCase.param.name); });

// One device and the sighting it must give: the port string with its kind, and the status text
// shown for it.
struct PortCase {
    const char *name;
    const wchar_t *device;
    std::wstring id;
    const wchar_t *portName;
    ostrel::binding::PrinterChoice port;
    std::string status;
};

// Names the case in GoogleTest's failure output, as for DetectionCase.
std::ostream &operator<<(std::ostream &out, const PortCase &c) { return out << c.name; }

class MonitorPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(MonitorPort, OpensTheSeenPrinterOnItsPort) {
    // Must be written before look() reads the registry, and stays there until the checks are done.
    RegisteredDevice device(L"USB", GetParam().device, {GetParam().id}, GetParam().portName);
    ASSERT_TRUE(device.written());
    const Sighting sighting = usbPresence()->look(std::nullopt);
    EXPECT_TRUE(sighting.present);
    // Compares the port string and its kind together. COM12 must come out as "COM12:9600,N,8,1" of
    // the serial kind, while a virtual COM printer without a PortName falls back to the same USB
    // port as the printer class device.
    EXPECT_EQ(sighting.port, GetParam().port);
    EXPECT_EQ(sighting.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, MonitorPort,
    ::testing::Values(
        PortCase{"VirtualCom12", L"VID_0483&PID_5740", kComId, L"COM12",
                 {"COM12:9600,N,8,1", ostrel::binding::kPortSerial}, "MTX-R410 Conectada VCP COM12"},
        PortCase{"VirtualComWithoutPortName", L"VID_0483&PID_5740", kComId, L"",
                 {"KX-USB1", ostrel::binding::kPortUsb}, "MTX-R410 Conectada USB"},
        PortCase{"PrinterClass", L"VID_0483&PID_5720", kPrinterId, L"", {"KX-USB1", ostrel::binding::kPortUsb},
                 "MTX-R410 Conectada USB"}),
    [](const ::testing::TestParamInfo<PortCase> &testCase) { return std::string(testCase.param.name); });

// GoogleTest lists the parameterised runs as Registry/Detection, so this plain test of the suite
// Detection does not mix with them.
TEST(Detection, DeviceTakenAway_IsNoLongerSeen) {
    RegisteredDevice device(L"USB", L"VID_0483&PID_5740", {kComId}, L"COM9");
    ASSERT_TRUE(device.written());
    std::string COMPort;
    // Seen first, so that the later miss can be put down to the removal and not to a key that was
    // never found.
    ASSERT_TRUE(USBDetect_MTXR410(COMPort));
    device.remove();
    // The same string is passed again, so the empty value expected below also shows that a failed
    // search clears the port of the earlier one.
    EXPECT_FALSE(USBDetect_MTXR410(COMPort));
    EXPECT_EQ(COMPort, "");
}

}  // namespace
}  // namespace configurator::test
