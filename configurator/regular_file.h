// A file that the configurator sends only when it is a regular file: "Cupom.txt" beside
// the program. A FIFO of that name would block the window until someone wrote to it, and
// a device would be read for ever, so anything else counts as no file.
#pragma once

#include <string>

namespace configurator {

class RegularFile {
public:
    // Opens `path` without waiting and keeps it only when it is a regular file.
    explicit RegularFile(const std::string &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // A path naming the open file itself: whoever opens it reads the file checked here,
    // even when something else has taken its name meanwhile.
    std::string openPath() const;

private:
    int fd_ = -1;
};

}  // namespace configurator
