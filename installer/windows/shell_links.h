// Shell links (.lnk) through the shell's link object: the program's path, its folder as the
// working folder, no arguments. A link is saved under a name no one can guess beside its
// place and moved over it, so a link file planted at its name is replaced, not written
// through.
#pragma once

#include "platform/links.h"

namespace installer::win {

class ShellLinks final : public Links {
public:
    std::string createLink(const std::string &folder, const std::string &name, const std::string &program) override;
    std::string extension() const override { return ".lnk"; }
};

}  // namespace installer::win
