// The port names that the tools' open call takes, and the ones it refuses.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "binding/port_name.h"
#include "binding/serial_device.h"
#include "printer_option.h"

namespace ostrel::binding {
namespace {

// One row of the port name tables: the name and type handed to parsePortName and the result it
// must give. A port of std::nullopt means the name has to be refused.
struct NameCase {
    const char *name;
    int type;
    std::optional<PortName> port;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a row; without it the
// row would show as raw bytes. The quotes keep an empty name, or the trailing space in "KX-USB1 ",
// visible.
std::ostream &operator<<(std::ostream &out, const NameCase &c) { return out << c.type << " \"" << c.name << '"'; }

// The defaults double as the settings expected when a name gives none, so "COM1" and
// "COM1:9600,N,8,1" are both checked against serial(comPortDevice(1)).
SerialPort serial(const std::string &device, int speed = 9600, char parity = 'N', int dataBits = 8, int stopBits = 1) {
    return SerialPort{device, speed, parity, dataBits, stopBits};
}

// The four tables below share this fixture, so a new kind of name needs only rows, not another
// test body.
class PortNames : public ::testing::TestWithParam<NameCase> {};

// Comparing the whole optional makes a wrongly accepted name, a wrongly refused one and a single
// wrong field all fail here.
TEST_P(PortNames, ReadAsTheTypeSays) {
    EXPECT_EQ(parsePortName(GetParam().name, GetParam().type), GetParam().port);
}

// Letter case is ignored in the COM prefix and the parity: "com2:115200,o,8,1" gives port 2 with
// parity 'O'. Port numbers 0 and 257 are refused, as is a leading zero. Settings are all or
// nothing: three fields, or a comma after the fourth, refuse the name. Expected COM devices come
// from comPortDevice, so these rows don't pin how a device is spelled.
INSTANTIATE_TEST_SUITE_P(
    Serial, PortNames,
    ::testing::Values(NameCase{"COM1:9600,N,8,1", kPortSerial, serial(comPortDevice(1))},
                      NameCase{"COM3:19200,E,7,2", kPortSerial, serial(comPortDevice(3), 19200, 'E', 7, 2)},
                      NameCase{"com2:115200,o,8,1", kPortSerial, serial(comPortDevice(2), 115200, 'O')},
                      NameCase{"COM1", kPortSerial, serial(comPortDevice(1))},
                      NameCase{"/dev/ttyACM0:9600,N,8,1", kPortSerial, serial("/dev/ttyACM0")},
                      NameCase{"/dev/ttyUSB1:300,N,8,2", kPortSerial, serial("/dev/ttyUSB1", 300, 'N', 8, 2)},
                      // A path with colons of its own and no line settings.
                      NameCase{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", kPortSerial,
                               serial("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0")},
                      NameCase{"COM0:9600,N,8,1", kPortSerial, std::nullopt},
                      NameCase{"COM01", kPortSerial, std::nullopt},
                      NameCase{"COM", kPortSerial, std::nullopt},
                      NameCase{"COMx:9600,N,8,1", kPortSerial, std::nullopt},
                      NameCase{"COM257", kPortSerial, std::nullopt},
                      NameCase{"ttyS0:9600,N,8,1", kPortSerial, std::nullopt},
                      NameCase{"COM1:9601,N,8,1", kPortSerial, std::nullopt},
                      NameCase{"COM1:9600,X,8,1", kPortSerial, std::nullopt},
                      NameCase{"COM1:9600,N,9,1", kPortSerial, std::nullopt},
                      NameCase{"COM1:9600,N,8,3", kPortSerial, std::nullopt},
                      NameCase{"COM1:9600,N,8", kPortSerial, std::nullopt},
                      NameCase{"COM1:9600,N,8,1,", kPortSerial, std::nullopt},
                      NameCase{"COM1:abc", kPortSerial, std::nullopt},
                      NameCase{"", kPortSerial, std::nullopt}));

// The match ignores case but covers the whole name, so one trailing space is enough to refuse it.
INSTANTIATE_TEST_SUITE_P(Usb, PortNames,
                         ::testing::Values(NameCase{"KX-USB1", kPortUsb, UsbPort{}},
                                           NameCase{"kx-usb1", kPortUsb, UsbPort{}},
                                           NameCase{"KX-USB2", kPortUsb, std::nullopt},
                                           NameCase{"KX-USB1 ", kPortUsb, std::nullopt},
                                           NameCase{"", kPortUsb, std::nullopt}));

// Port 9100 is filled in only when there is no colon; "host:" is refused rather than given the
// default. The accepted range ends at 65535, and 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Network, PortNames,
    ::testing::Values(NameCase{"192.168.1.87", kPortNetwork, NetworkPort{"192.168.1.87", 9100}},
                      NameCase{"printer.local:9101", kPortNetwork, NetworkPort{"printer.local", 9101}},
                      NameCase{"127.0.0.1:65535", kPortNetwork, NetworkPort{"127.0.0.1", 65535}},
                      NameCase{":9100", kPortNetwork, std::nullopt},
                      NameCase{"host:0", kPortNetwork, std::nullopt},
                      NameCase{"host:65536", kPortNetwork, std::nullopt},
                      NameCase{"host:", kPortNetwork, std::nullopt},
                      NameCase{"host:91a", kPortNetwork, std::nullopt},
                      NameCase{"", kPortNetwork, std::nullopt}));

// These names are valid under their own types, so the refusal can come only from the type number.
INSTANTIATE_TEST_SUITE_P(UnknownTypes, PortNames,
                         ::testing::Values(NameCase{"KX-USB1", 1001, std::nullopt},
                                           NameCase{"COM1:9600,N,8,1", 0, std::nullopt},
                                           NameCase{"127.0.0.1", 2, std::nullopt},
                                           NameCase{"KX-USB1", -1002, std::nullopt}));

// Unlike NameCase, the expected choice keeps the port name as text beside its type, not split into
// fields.
struct OptionCase {
    const char *wanted;
    std::optional<PrinterChoice> choice;
};

std::ostream &operator<<(std::ostream &out, const OptionCase &c) { return out << '"' << c.wanted << '"'; }

class PrinterOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PrinterOptions, NameThePrinterToOpen) { EXPECT_EQ(parsePrinterOption(GetParam().wanted), GetParam().choice); }

// The text before the first colon picks the type and the rest is kept unchanged:
// "serial:COM2:19200,E,7,1" gives "COM2:19200,E,7,1". Only "usb" may stand alone, standing for
// "KX-USB1"; a bare "net" is refused. The rest must also be a name its type accepts, which is why
// "serial:ttyS0" fails.
INSTANTIATE_TEST_SUITE_P(
    Specs, PrinterOptions,
    ::testing::Values(OptionCase{"usb", PrinterChoice{"KX-USB1", kPortUsb}},
                      OptionCase{"usb:KX-USB1", PrinterChoice{"KX-USB1", kPortUsb}},
                      OptionCase{"serial:COM2:19200,E,7,1", PrinterChoice{"COM2:19200,E,7,1", kPortSerial}},
                      OptionCase{"serial:/dev/ttyACM0", PrinterChoice{"/dev/ttyACM0", kPortSerial}},
                      OptionCase{"net:127.0.0.1", PrinterChoice{"127.0.0.1", kPortNetwork}},
                      OptionCase{"net:printer:9101", PrinterChoice{"printer:9101", kPortNetwork}},
                      OptionCase{"usb:KX-USB2", std::nullopt}, OptionCase{"serial:ttyS0", std::nullopt},
                      OptionCase{"net:", std::nullopt}, OptionCase{"net", std::nullopt},
                      OptionCase{"lpt:1", std::nullopt}, OptionCase{"", std::nullopt}));

// Both lookups return std::nullopt for a choice of another type, so callers must check before
// using the result. The serial one drops the line settings, leaving just the device.
TEST(PrinterChoices, SerialDeviceAndNetworkEndpoint) {
    EXPECT_EQ(serialDeviceOf({"COM3:9600,N,8,1", kPortSerial}), comPortDevice(3));
    EXPECT_EQ(serialDeviceOf({"/dev/ttyUSB0", kPortSerial}), "/dev/ttyUSB0");
    EXPECT_EQ(serialDeviceOf({"KX-USB1", kPortUsb}), std::nullopt);
    const auto endpoint = networkEndpointOf({"printer.local:9101", kPortNetwork});
    // A fatal check, because the next lines dereference the optional.
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->host, "printer.local");
    EXPECT_EQ(endpoint->port, 9101);
    // The default port is already filled in here, although the choice's text has none.
    EXPECT_EQ(networkEndpointOf({"10.0.0.5", kPortNetwork})->port, 9100);
    EXPECT_EQ(networkEndpointOf({"COM1", kPortSerial}), std::nullopt);
}

}  // namespace
}  // namespace ostrel::binding
