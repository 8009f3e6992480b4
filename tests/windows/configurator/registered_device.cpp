/*
 * Builds a fake device key under HKLM from its enumerator, device name and a fixed instance name,
 * then fills in the values. The constructor has createPath make the missing levels and keep in
 * removeFrom_ the highest one that was new. remove() deletes from that key down, so keys that were
 * there before stay. written_ turns true when the values asked for have been stored, and a test
 * has to check it, since failures raise nothing.
 */
#include "registered_device.h"

namespace configurator::test {

namespace {

constexpr const wchar_t *kEnum = L"SYSTEM\\CurrentControlSet\\Enum";
constexpr const wchar_t *kPortsClass = L"{4d36e978-e325-11ce-bfc1-08002be10318}";

// Creates `path` level by level; `created` receives the first level that was new.
HKEY createPath(const std::wstring &path, std::wstring &created) {
    // On failure midway `created` may already be set, so the caller can still delete the levels
    // made so far. On success the caller owns the returned key and closes it.
    HKEY key = nullptr;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = path.find(L'\\', from);
        const std::wstring prefix = path.substr(0, end);
        DWORD disposition = 0;
        // Prefixes are full paths from HKLM, so the parent's handle is not needed for the next
        // level and would leak if kept.
        if (key != nullptr) RegCloseKey(key);
        key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, prefix.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition) != ERROR_SUCCESS) {
            return nullptr;
        }
        // Deeper levels lie under this one, so keeping the first new prefix is enough to delete
        // them all.
        if (disposition == REG_CREATED_NEW_KEY && created.empty()) created = prefix;
        if (end == std::wstring::npos) return key;
        from = end + 1;
    }
}

}  // namespace

RegisteredDevice::RegisteredDevice(const std::wstring &enumerator, const std::wstring &device,
                                   const std::vector<std::wstring> &ids, const std::wstring &portName) {
    const std::wstring instance = std::wstring(kEnum) + L"\\" + enumerator + L"\\" + device + L"\\7&1A2B3C4D&0&1";
    HKEY key = createPath(instance, removeFrom_);
    if (key == nullptr) return;
    std::wstring list;
    // REG_MULTI_SZ ends each string with a null and the list with one more: ids A and B become
    // A\0B\0\0.
    for (const std::wstring &id : ids) list += id + L'\0';
    list += L'\0';
    written_ = RegSetValueExW(key, L"HardwareID", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(list.data()),
                              static_cast<DWORD>(list.size() * sizeof(wchar_t))) == ERROR_SUCCESS &&
               RegSetValueExW(key, L"ClassGUID", 0, REG_SZ, reinterpret_cast<const BYTE *>(kPortsClass),
                              static_cast<DWORD>((wcslen(kPortsClass) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    // Without a port name the "Device Parameters" key is not made, and written_ keeps the result
    // of the first two values.
    if (!written_ || portName.empty()) return;
    std::wstring unused;
    HKEY parameters = createPath(instance + L"\\Device Parameters", unused);
    written_ = parameters != nullptr &&
               RegSetValueExW(parameters, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE *>(portName.c_str()),
                              static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    if (parameters != nullptr) RegCloseKey(parameters);
}

RegisteredDevice::~RegisteredDevice() { remove(); }

void RegisteredDevice::remove() {
    // Empty means that no key was created or that it has been deleted already, which makes a
    // second call harmless.
    if (removeFrom_.empty()) return;
    // The tree goes first because RegDeleteKeyW refuses a key that still has subkeys.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, removeFrom_.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, removeFrom_.c_str());
    removeFrom_.clear();
}

}  // namespace configurator::test
