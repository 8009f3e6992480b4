// A device as SetupAPI reads it from the registry, written into the Wine prefix's own
// registry for the life of the object: the key ENUMERATOR, DEVICE, INSTANCE under
// HKLM\SYSTEM\CurrentControlSet\Enum with its hardware ids and class, and, when given,
// the PortName of its "Device Parameters" key. Wine has no USB printer class nor USB
// serial devices to plug in, but its SetupAPI lists every device key found there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace configurator::test {

class RegisteredDevice {
public:
    RegisteredDevice(const std::wstring &enumerator, const std::wstring &device, const std::vector<std::wstring> &ids,
                     const std::wstring &portName = L"");
    ~RegisteredDevice();
    RegisteredDevice(const RegisteredDevice &) = delete;
    RegisteredDevice &operator=(const RegisteredDevice &) = delete;

    bool written() const { return written_; }
    // Takes the device away now (the destructor then has nothing left to do).
    void remove();

private:
    std::wstring removeFrom_;  // the highest key this object created
    bool written_ = false;
};

}  // namespace configurator::test
