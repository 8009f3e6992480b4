// The printer's stored settings, changed with configuration escape sequences: ESC, a
// sub-command byte and a value (or a text's length and bytes), sent on the printer
// handle. Every routine waits after its send, success or not, so that the printer can
// take the command, and returns true when the SDK reported the send done.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "clock.h"
#include "tool_binding.h"

namespace configurator {

using Byte = std::uint8_t;

class ConfigFunctions {
public:
    explicit ConfigFunctions(desktop::Clock &clock) : clock_(clock) {}

    // 0 before the first open, the open's result after it, -1 after a disconnection.
    ostrel::binding::PrinterHandle PrtHandle = 0;
    // Shared by all routines: ESC, the sub-command, the value or text length, the text.
    // Each routine writes only the bytes it sends; later bytes keep older contents.
    std::array<Byte, 256> DataBuffer{};

    bool ConfMode(bool Mode);                    // true enters configuration mode, false leaves it
    bool USBModeType(Byte _Type);                // 0 printer class, 1 virtual COM port
    bool BuzzerMode(Byte Mode);                  // 0 off, 1 on, 2 on errors
    bool SetPrinterSpeed(Byte Speed);            // 0 = 140 mm/s, 2 = 180 mm/s, 1 = 200 mm/s
    bool SetReprint(Byte Reprint);               // reprint after paper-out: 0 off, 1 on
    bool SetNearPaper(Byte Reprint);             // paper-near-end sensor: 0 off, 1 on
    bool SetFontSize(Byte FontCode);             // 0 = 12x24 dots, 1 = 09x17 dots
    bool SetPrintDensity(Byte _Level);           // 0 low, 1 medium, 2 high
    bool SetPrinterLanguage(Byte LangCode);      // only 0 is used
    bool SetPrinterManufacture(std::string_view Fabricante);  // first 16 bytes at most
    bool SetPrinterModel(std::string_view Modelo);            // first 16 bytes at most
    // The ordinary line-spacing command, sent outside configuration mode.
    bool SetLineSpacing(Byte Spacing);

    // The factory settings: eleven sends from entering to leaving configuration mode,
    // each with its routine's wait; every step is sent even after a failure.
    void SendFactoryDefaults();

    static constexpr std::size_t kMaxTextLength = 16;

private:
    bool setting(Byte subCommand, Byte value);
    bool text(Byte subCommand, std::string_view value);
    bool send(std::size_t count, desktop::Milliseconds wait);

    desktop::Clock &clock_;
};

// Looks for the printer on the USB bus: vendor 0483 with product 5720 (printer class) or
// 5740 (virtual COM port); the first match in the system's enumeration order wins. For
// 5740, COMPort receives the name of the serial port the device created, when there is
// one; otherwise, and for 5720, it is empty. True when the printer is attached.
//   Linux (linux/usb_detect.cpp): the devices sysfs lists, in the order of their names;
//     the port is the tty node of its CDC-ACM interface (for example /dev/ttyACM0).
//   Windows (win32/usb_detect.cpp): SetupAPI's present devices of all classes by their
//     first hardware id; the port is the "PortName" of the device's hardware key (COM5).
bool USBDetect_MTXR410(std::string &COMPort);

}  // namespace configurator
