// Links to installed programs in the desktop, the applications menu and the start-up folder.
#pragma once

#include <string>

namespace installer {

class Links {
public:
    virtual ~Links() = default;
    // Creates the folder when missing and a link `name` in it to `program` (its working
    // folder is the program's folder, no arguments), replacing one that is there. The
    // link's path; empty when it could not be made.
    virtual std::string createLink(const std::string &folder, const std::string &name, const std::string &program) = 0;
    // The extension link files carry, with its dot.
    virtual std::string extension() const = 0;
};

}  // namespace installer
