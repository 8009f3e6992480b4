/*
 * Keeps a package's uninstall key in the registry: finds it, fills it, removes it, and stores
 * postponed operations in it as values with generated names. Each access runs inside a transaction
 * callback, and results leave it through captured variables. RegPendingOperation sets HASPENDING
 * in the shared run state, and Uninstall_KeyRemove reads it to choose between deleting the key and
 * keeping it for those values, so operations must be registered before the key is removed. Failed
 * registrations throw InstallError, while failed removals add a line to the report and return
 * normally.
 */
#include "uninstall_registry.h"

#include <algorithm>
#include <random>

#include "u_compiler.h"
#include "u_log.h"

namespace installer {

namespace {

// The values Uninstall_KeyInstall writes, listed again for the removal that keeps the key. A value
// added there but not here would stay behind in the remnant.
constexpr const char *kValues[] = {"DisplayName", "DisplayVersion", "Publisher", "InstallLocation", "UninstallString"};
constexpr int kPendingNames = 10000;

std::string keyPath(const std::string &key) { return std::string(kUninstallKey) + "\\" + key; }

std::string upper(std::string text) {
    // Changes only the ASCII letters a to z; bytes of accented characters pass unchanged, whatever
    // the locale.
    for (char &c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

bool containsIgnoringCase(const std::string &text, const std::string &part) {
    return upper(text).find(upper(part)) != std::string::npos;
}

std::vector<std::string> pendingNames(RegistryKeys &keys, const std::string &key) {
    std::vector<std::string> names = keys.valueNames(keyPath(key));
    // Only the returned list loses these names; the registry values themselves stay, despite the
    // wording of the trace line.
    std::erase_if(names, [](const std::string &name) {
        if (containsIgnoringCase(name, "Pending")) return false;
        _LOG(3, "Deleting ValueName " + name);
        return true;
    });
    return names;
}

// The pseudo-random sequence may repeat from run to run: uniqueness comes from the test.
std::minstd_rand &pendingNumbers() {
    static std::minstd_rand numbers;
    return numbers;
}

}  // namespace

std::string UninstallRegistration::Uninstall_KeyExists(const std::string &KEY) {
    _LOG(2, "->Uninstall_KeyExists");
    std::string found;
    registry_.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
        // An empty KEY is contained in every name and would match the first subkey, so it is
        // answered with "not found" instead.
        if (KEY.empty()) return true;
        for (const std::string &name : keys.subkeyNames(kUninstallKey)) {
            // A partial match is enough: "app" finds "My App 2". The first match in the order of
            // enumeration wins, and the caller gets the full subkey name, not KEY.
            if (containsIgnoringCase(name, KEY)) {
                found = name;
                break;
            }
        }
        return true;
    });
    _LOG(1, "<-Uninstall_KeyExists " + found);
    return found;
}

void UninstallRegistration::Uninstall_KeyInstall(const std::string &KEY, const std::string &LOCATION,
                                                 const std::string &UNISTALLER) {
    _LOG(1, "->Uninstall_KeyInstall");
    const std::string path = keyPath(KEY);
    const std::string quoted = "\"" + LOCATION + "\"";
    const bool written = registry_.transact(Registry::Access::Write, [&](RegistryKeys &keys) {
        // The chain stops at the first step that fails, and that one false result leads to the
        // exception below.
        return keys.openKey(path, true) && keys.writeValue(path, "DisplayName", KEY) &&
               keys.writeValue(path, "DisplayVersion", packageVersion(state_.PACOTE)) &&
               keys.writeValue(path, "Publisher", kPublisher) && keys.writeValue(path, "InstallLocation", quoted) &&
               keys.writeValue(path, "UninstallString", "\"" + LOCATION + separator_ + UNISTALLER + "\" " + quoted);
    });
    if (!written) throw InstallError("Erro criando registro " + KEY);
    _LOG(1, "<-Uninstall_KeyInstall " + KEY);
}

void UninstallRegistration::Uninstall_KeyRemove(const std::string &_KEY) {
    _LOG(2, "->Uninstall_KeyRemove");
    const std::string path = keyPath(_KEY);
    // Kept apart from the transaction's result so that a key that did not open and a key that
    // could not be removed get different report lines.
    bool opened = false;
    const bool removed = registry_.transact(Registry::Access::Write, [&](RegistryKeys &keys) {
        opened = keys.openKey(path, false);
        if (!opened) return false;
        if (!state_.HASPENDING) return keys.deleteKey(path);
        // The key stays as a remnant holding the pending deletions.
        for (const char *value : kValues) {
            if (!keys.deleteValue(path, value)) return false;
        }
        return true;
    });
    if (!opened) {
        state_.report.push_back("Erro abrindo registro " + _KEY);
    } else if (!removed) {
        state_.report.push_back("Erro removendo registro " + _KEY);
    }
    _LOG(1, "<-Uninstall_KeyRemove " + _KEY);
}

void UninstallRegistration::Uninstall_ValueNameRemove(const std::string &_KEY, const std::string &VALUENAME) {
    _LOG(2, "->Uninstall_ValueNameRemove");
    const std::string path = keyPath(_KEY);
    const bool removed = registry_.transact(Registry::Access::Write, [&](RegistryKeys &keys) {
        return keys.openKey(path, false) && keys.deleteValue(path, VALUENAME);
    });
    if (!removed) state_.report.push_back("Erro removendo registro " + VALUENAME);
    _LOG(1, "<-Uninstall_ValueNameRemove " + VALUENAME);
}

// True means not installed: the key does not open, or its UninstallString is missing or empty, as
// in the remnant Uninstall_KeyRemove leaves. LIST is replaced only when the key opens; otherwise
// it keeps what the caller had in it.
bool UninstallRegistration::ListPendingOperation(const std::string &KEY, std::vector<std::string> &LIST) {
    _LOG(2, "->ListPendingOperation");
    bool notInstalled = true;
    registry_.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
        if (!keys.openKey(keyPath(KEY), false)) return true;
        _LOG(3, "OpenKeyReadOnly OK");
        LIST = pendingNames(keys, KEY);
        notInstalled = keys.readValue(keyPath(KEY), "UninstallString").value_or("").empty();
        return true;
    });
    _LOG(1, "<-ListPendingOperation " + KEY);
    return notInstalled;
}

void UninstallRegistration::RegPendingOperation(const std::string &KEY, const std::string &OP) {
    _LOG(2, "->RegPendingOperation");
    const std::string path = keyPath(KEY);
    // One transaction from reading the names to writing the new one: two installers at
    // the same time cannot pick the same name.
    const bool written = registry_.transact(Registry::Access::Write, [&](RegistryKeys &keys) {
        const std::vector<std::string> taken = pendingNames(keys, KEY);
        // Every name taken would make the search below endless.
        if (taken.size() >= static_cast<std::size_t>(kPendingNames)) return false;
        std::string name;
        // Draws from Pending0 to Pending9999 until one is free: with Pending12 taken, drawing 12
        // again leads to another draw. Case is ignored because registry value names do not differ
        // by case.
        do {
            name = "Pending" + std::to_string(pendingNumbers()() % kPendingNames);
        } while (std::any_of(taken.begin(), taken.end(),
                             [&](const std::string &other) { return upper(other) == upper(name); }));
        return keys.openKey(path, true) && keys.writeValue(path, name, OP);
    });
    if (!written) throw InstallError("Erro no registro de operação pendênte " + OP);
    // Reached only after a successful write, so a failed registration does not set the flag.
    state_.HASPENDING = true;
    _LOG(1, "<-RegPendingOperation " + OP);
}

std::string UninstallRegistration::ReadPendingOperation(const std::string &KEY, const std::string &VALUENAME) {
    _LOG(2, "->ReadPendingOperation");
    std::string value;
    registry_.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
        // A missing value and an empty one both come back as an empty string, so the caller cannot
        // tell them apart.
        value = keys.readValue(keyPath(KEY), VALUENAME).value_or("");
        return true;
    });
    _LOG(1, "<-ReadPendingOperation " + value);
    return value;
}

}  // namespace installer
