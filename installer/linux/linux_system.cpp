/*
 * Describes the running system from what uname reports, while the operating system code is a fixed
 * one.
 */
#include "linux/linux_system.h"

#include <sys/utsname.h>

#include "u_io.h"

namespace installer {

std::string linuxDescription(const std::string &release) {
    const std::size_t first = release.find('.');
    // The search starts after the first dot, so "6.1-64" is cut at the hyphen; without a dot npos
    // keeps the whole text.
    const std::size_t second = first == std::string::npos ? std::string::npos : release.find_first_not_of("0123456789", first + 1);
    return "Linux " + release.substr(0, second);
}

int LinuxSystem::operatingSystem() { return COSUNKNOWN; }

bool LinuxSystem::is64() {
    utsname name{};
    return uname(&name) == 0 && std::string(name.machine).find("64") != std::string::npos;
}

std::string LinuxSystem::describe(int) {
    utsname name{};
    return linuxDescription(uname(&name) == 0 ? name.release : "");
}

}  // namespace installer
