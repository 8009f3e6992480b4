// A file that the configurator sends only when it is a regular file: "Cupom.txt" beside
// the program. A FIFO or a device of that name would block the window or be read for
// ever, so anything else counts as no file. Linux: linux/regular_file.cpp; Windows:
// win32/regular_file.cpp.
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

    bool isOpen() const { return open_; }
    // A path that the SDK opens the file checked here by. On Linux it names the open file
    // itself, even when something else has taken its name meanwhile; on Windows, where
    // the file stays open without sharing deletion or writing, it is the path itself.
    std::string openPath() const;

private:
    bool open_ = false;
    long long handle_ = -1;  // a descriptor on Linux, a HANDLE's value on Windows
    std::string path_;
};

}  // namespace configurator
