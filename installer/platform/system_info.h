// What the installer knows of the system it runs on: a version code (the codes of the
// version table in u_io.h), the word size, and the text the window shows for them.
#pragma once

#include <string>

namespace installer {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual int operatingSystem() = 0;
    virtual bool is64() = 0;
    // The system's name as the window shows it after "Detectado ".
    virtual std::string describe(int code) = 0;
};

}  // namespace installer
