// The package's uninstall entry in the registry, and the deletions put off until the next
// restart that a removal leaves in it as "Pending<n>" values.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "run_state.h"

namespace installer {

inline constexpr const char *kUninstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char *kPublisher = "Vorn Diveroroze";

class UninstallRegistration {
public:
    // `separator` joins the installed folder and the installer's file name in the removal
    // command.
    UninstallRegistration(Registry &registry, RunState &state, char separator = '\\')
        : registry_(registry), state_(state), separator_(separator) {}

    // The first package key whose name contains KEY (any case); empty when none.
    std::string Uninstall_KeyExists(const std::string &KEY);
    // Writes the five values of an installed package; InstallError "Erro criando registro ".
    void Uninstall_KeyInstall(const std::string &KEY, const std::string &LOCATION, const std::string &UNISTALLER);
    // Removes the key, or only its five values while deletions are pending (report lines).
    void Uninstall_KeyRemove(const std::string &_KEY);
    void Uninstall_ValueNameRemove(const std::string &_KEY, const std::string &VALUENAME);
    // Replaces LIST by the key's pending names; true when the key is no installed package.
    bool ListPendingOperation(const std::string &KEY, std::vector<std::string> &LIST);
    // Records one deletion put off; InstallError "Erro no registro de operação pendênte ".
    void RegPendingOperation(const std::string &KEY, const std::string &OP);
    std::string ReadPendingOperation(const std::string &KEY, const std::string &VALUENAME);

private:
    Registry &registry_;
    RunState &state_;
    char separator_;
};

}  // namespace installer
