// Links as freedesktop desktop entries: an Application entry whose Exec starts the program
// and whose Path is the program's folder, in a file named after it with ".desktop".
#pragma once

#include "platform/links.h"

namespace installer {

class DesktopLinks final : public Links {
public:
    std::string createLink(const std::string &folder, const std::string &name, const std::string &program) override;
    std::string extension() const override { return ".desktop"; }
};

// The entry's text for `program`.
std::string desktopEntry(const std::string &program);

}  // namespace installer
