// The registry port on the system's registry. Paths begin with the root key's name
// ("HKEY_LOCAL_MACHINE\SOFTWARE\..."); every key is opened in one registry view, the
// 32-bit one by default: where a 32-bit installer of the same packages keeps its entries,
// so that an entry written by either is found by the other. The system has no
// transactions for the registry that all versions offer: a routine's writes land one by
// one, and `transact` reports whether all of them did.
#pragma once

#include <windows.h>

#include "platform/registry.h"

namespace installer::win {

class WindowsRegistry final : public Registry {
public:
    explicit WindowsRegistry(REGSAM view = KEY_WOW64_32KEY) : view_(view) {}
    bool transact(Access access, const std::function<bool(RegistryKeys &)> &work) override;

private:
    REGSAM view_;
};

}  // namespace installer::win
