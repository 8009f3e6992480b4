// Links to installed programs in the desktop, the applications menu and the start-up folder.
#pragma once

#include <string>

namespace installer {

class Links {
public:
    virtual ~Links() = default;
    // Creates the folder when missing and a link in it to `program` (its working folder is
    // the program's folder, no arguments), named after the program with the link extension.
    // The link's path; empty when it could not be made.
    virtual std::string createLink(const std::string &folder, const std::string &program) = 0;
    // The extension link files carry, with its dot.
    virtual std::string extension() const = 0;
};

}  // namespace installer
