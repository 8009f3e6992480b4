// USB detection on Windows: the present devices of all classes that SetupAPI lists, each
// by the first string of its hardware ids, and the "PortName" of a virtual COM printer's
// hardware key.
#include <windows.h>

#include <setupapi.h>

#include <array>
#include <memory>

#include "config_functions.h"

namespace configurator {

namespace {

constexpr const char *kVendor = "VID_0483";
constexpr const char *kPrinterClassProduct = "PID_5720";
constexpr const char *kVirtualComProduct = "PID_5740";
constexpr DWORD kHardwareIdBytes = 1024;
constexpr DWORD kPortNameBytes = 256;

struct DeviceSetDeleter {
    void operator()(void *set) const { SetupDiDestroyDeviceInfoList(set); }
};
using DeviceSet = std::unique_ptr<void, DeviceSetDeleter>;

std::string upperCase(const char *text) {
    std::string upper(text);
    for (char &c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The first id of the device's list, upper case; empty when it has none.
std::string firstHardwareId(HDEVINFO set, SP_DEVINFO_DATA &device) {
    // One byte more than the property may fill, so that the first id ends in a zero byte.
    std::array<char, kHardwareIdBytes + 1> ids{};
    if (!SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr,
                                           reinterpret_cast<BYTE *>(ids.data()), kHardwareIdBytes, nullptr)) {
        return {};
    }
    return upperCase(ids.data());
}

std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA &device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    std::array<char, kPortNameBytes + 1> name{};
    DWORD type = 0;
    DWORD size = kPortNameBytes;
    const LONG read = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE *>(name.data()), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return {};
    return std::string(name.data());
}

}  // namespace

bool USBDetect_MTXR410(std::string &COMPort) {
    COMPort.clear();
    HDEVINFO all = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (all == INVALID_HANDLE_VALUE) return false;
    const DeviceSet set(all);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
        const std::string id = firstHardwareId(set.get(), device);
        if (id.find(kVendor) == std::string::npos) continue;
        const bool virtualCom = id.find(kVirtualComProduct) != std::string::npos;
        if (!virtualCom && id.find(kPrinterClassProduct) == std::string::npos) continue;
        if (virtualCom) COMPort = portNameOf(set.get(), device);
        return true;
    }
    return false;
}

}  // namespace configurator
